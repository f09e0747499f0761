// The command line's share: a mixed script of 100,000 calls (mixed_script.h)
// checked, and checked then replayed on a freshly loaded driver, which is
// what `ncr640 run` does with it. Parsing's share of a run is twice the check
// (the replay parses every line again) over the whole.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "host/script.h"
#include "mixed_script.h"

namespace ncr::bench {
namespace {

constexpr int kScriptCalls = 100000;

const std::string& TheScript() {
    static const std::string text = MixedScript(kScriptCalls);
    return text;
}

// Result lines go nowhere: the stream discards what it is given.
class NullBuffer : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

void Check(benchmark::State& state) {
    const std::string& text = TheScript();
    for (auto _ : state) host::checkScript(text, "mixed");
    state.counters["primitives"] = kScriptCalls;
    state.counters["calls/s"] = benchmark::Counter(kScriptCalls, benchmark::Counter::kIsIterationInvariantRate);
}

void Run(benchmark::State& state) {
    const std::string& text = TheScript();
    NullBuffer sink;
    std::ostream out(&sink);
    for (auto _ : state) {
        host::checkScript(text, "mixed");
        host::Host h;
        h.link();
        host::replayScript(h, text, out, "mixed");
    }
    state.counters["primitives"] = kScriptCalls;
    state.counters["calls/s"] = benchmark::Counter(kScriptCalls, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(Check)->Name("Script/check_100000")->Unit(benchmark::kMillisecond);
BENCHMARK(Run)->Name("Script/run_100000")->Unit(benchmark::kMillisecond);

}  // namespace ncr::bench
