// The driver's side of W1 to W6 and W3b, and the far-call round trips: every
// primitive is one far call through the operation table, at zoom 1 with the
// clip window on the whole screen, in normal (OR) and XOR mode. One
// iteration draws the whole workload.
#include <cstdio>
#include <cstring>
#include <sstream>

#include "bench_host.h"
#include "host/script.h"
#include "workloads.h"

namespace ncr::bench {

// Built on the first call and then shared by all benchmarks, so the drawing mode, clip window and
// colour left by one case are what the next one finds. The order inside matters: the machine is
// linked before the script opens the driver. If the initializer throws, the static stays unset and
// the next call tries again.
host::Host& TheHost() {
    static std::unique_ptr<host::Host> h = [] {
        auto made = std::make_unique<host::Host>();
        made->link();
        std::ostringstream out;
        // What the script prints goes into a local stream that is dropped, so it does not mix with
        // the benchmark output.
        host::runScript(*made,
                        host::parseScript("Open 1\nSetClipWindow 0 0 639 399\nSetOrigin 0 0\nSetZoom 1\n"
                                          "SetColor 3\n",
                                          "bench"),
                        out, "bench");
        return made;
    }();
    // Outside the initializer, so it runs on every call, also when the host already exists.
    h->machine().attach();
    return *h;
}

// Sets the mode through the driver but clears the two 32 KB screen ranges directly in machine
// memory, so the clearing does not depend on the mode just chosen. Since the mode outlasts a
// benchmark, each case has to call this before it draws.
void PrepareScreen(Mode mode) {
    host::Host& h = TheHost();
    FarCaller(mode == Mode::Xor ? "SetXorMode" : "SetNormalMode")({});
    std::memset(h.machine().data() + 0xA8000, 0, 0x8000);
    std::memset(h.machine().data() + 0xB8000, 0, 0x8000);
}

// The table's segment serves as the code segment and the slot's table word as the offset, both
// read once here. The call operator then does no lookup, which keeps that cost out of the timed
// loops. Going through TheHost() ensures the driver is linked before the table is read.
FarCaller::FarCaller(std::string_view operation) : host_(TheHost()) {
    cs_ = host_.tableAddress().segment;
    ip_ = host_.tableWord(host::slotOf(operation));
}

namespace {

// An operation that silently drew nothing would look fast: one more pass on
// a clear screen, outside the timing, must light some pixel.
template <class Pass>
void CheckDrawn(benchmark::State& state, Pass&& pass) {
    uint8_t* memory = TheHost().machine().data();
    // Without this clearing an XOR pass could erase what the timed passes left: after one timed
    // pass, a second identical one brings every pixel back to 0 and the check would fail wrongly.
    std::memset(memory + 0xA8000, 0, 0x8000);
    std::memset(memory + 0xB8000, 0, 0x8000);
    pass();
    // One nonzero byte in either range is enough, so the scan normally ends early; the error is
    // set only after all 65,536 bytes were found zero.
    for (uint32_t a : {0xA8000u, 0xB8000u})
        for (uint32_t i = 0; i < 0x8000; ++i)
            if (memory[a + i]) return;
    state.SkipWithError("the driver drew nothing");
}

// Shared by W1 and W2, which differ only in their list and pixel count. The served check comes
// first because a skipped benchmark must return before it calls the operation.
template <class Items>
void DrawLines(benchmark::State& state, const Items& lines, uint64_t pixels, Mode mode) {
    if (SkipUnlessServed(state, "Line")) return;
    PrepareScreen(mode);
    FarCaller line("Line");
    auto pass = [&] {
        // Coordinates travel as 16-bit words, so a negative one would go out in two's complement,
        // -1 as 65535.
        for (const LineItem& l : lines) line({uint16_t(l.x0), uint16_t(l.y0), uint16_t(l.x1), uint16_t(l.y1)});
    };
    // The screen is not cleared between iterations: in OR mode later passes hit pixels that are
    // already lit, and in XOR mode every second pass undoes the one before.
    for (auto _ : state) {
        pass();
        // Makes the compiler assume that the screen memory is read here, so the stores of a pass
        // cannot be dropped or merged with the next.
        benchmark::ClobberMemory();
    }
    CheckDrawn(state, pass);
    // The count and the pixels are those of one pass, that is, of one iteration.
    SetRates(state, lines.size(), pixels);
}

void W1(benchmark::State& state, Mode mode) {
    const Workloads& w = TheWorkloads();
    DrawLines(state, w.w1, w.pixels1, mode);
}
void W2(benchmark::State& state, Mode mode) {
    const Workloads& w = TheWorkloads();
    DrawLines(state, w.w2, w.pixels2, mode);
}

void W3(benchmark::State& state, Mode mode) {
    if (SkipUnlessServed(state, "FillRect")) return;
    const Workloads& w = TheWorkloads();
    PrepareScreen(mode);
    FarCaller fill("FillRect");
    auto pass = [&] {
        for (const RectItem& r : w.w3) fill({uint16_t(r.x0), uint16_t(r.y0), uint16_t(r.x1), uint16_t(r.y1)});
    };
    for (auto _ : state) {
        pass();
        benchmark::ClobberMemory();
    }
    CheckDrawn(state, pass);
    SetRates(state, w.w3.size(), w.pixels3);
}

// Takes the operation by name so that ClearRect and FillRect run through the same loop. There is
// no CheckDrawn here: ClearRect rightly leaves a blank screen, which that check would report as an
// error.
void W3bScreen(benchmark::State& state, const char* operation, Mode mode) {
    if (SkipUnlessServed(state, operation)) return;
    PrepareScreen(mode);
    FarCaller call(operation);
    for (auto _ : state) {
        // Both corners are included, so 0 to 639 and 0 to 399 cover all 640 by 400 pixels.
        for (int i = 0; i < kFullScreenFills; ++i) call({0, 0, 639, 399});
        benchmark::ClobberMemory();
    }
    SetRates(state, kFullScreenFills, kFullScreenFills * kFullScreenPixels);
    // Bytes per second put these fills on the same scale as the W7 memory limits, which also count
    // kScreenBytes for each pass over the screen.
    state.SetBytesProcessed(int64_t(state.iterations()) * kFullScreenFills * int64_t(kScreenBytes));
}

// W4 and W5 draw the same circle list; only the last word and the pixel count differ. The radius
// is passed twice, once for each axis, which makes the ellipse a circle.
void Circles(benchmark::State& state, Mode mode, bool filled) {
    if (SkipUnlessServed(state, "Ellipse")) return;
    const Workloads& w = TheWorkloads();
    PrepareScreen(mode);
    FarCaller ellipse("Ellipse");
    uint16_t fill = filled ? 1 : 0;
    auto pass = [&] {
        for (const CircleItem& c : w.w4) ellipse({uint16_t(c.cx), uint16_t(c.cy), uint16_t(c.r), uint16_t(c.r), fill});
    };
    for (auto _ : state) {
        pass();
        benchmark::ClobberMemory();
    }
    CheckDrawn(state, pass);
    SetRates(state, w.w4.size(), filled ? w.pixels5 : w.pixels4);
}

// All 1,000 strings lie NUL-terminated in the host's literal area, 17 bytes apart.
void W6(benchmark::State& state, Mode mode) {
    if (SkipUnlessServed(state, "TextAt")) return;
    const Workloads& w = TheWorkloads();
    PrepareScreen(mode);
    // The strings are gathered and placed once, before the timing, so the loop only passes far
    // pointers to them.
    std::vector<uint8_t> texts;
    for (const TextItem& t : w.w6) texts.insert(texts.end(), t.text, t.text + 17);
    FarPtr base = TheHost().placeLiteral(texts);
    FarCaller text("TextAt");
    auto pass = [&] {
        // Restarts at the first string in each pass and steps by 17, in the order the strings were
        // copied: the fourth one lies at base.offset + 51.
        uint16_t offset = base.offset;
        for (const TextItem& t : w.w6) {
            // limit 16 takes at most 17 bytes; the NUL ends the string at 16.
            text({16, base.segment, offset, uint16_t(t.x), uint16_t(t.y + 7)});
            offset = uint16_t(offset + 17);
        }
    };
    for (auto _ : state) {
        pass();
        benchmark::ClobberMemory();
    }
    CheckDrawn(state, pass);
    SetRates(state, w.w6.size(), w.pixels6);
}

// NullOperation takes three words, GetColor none.
bool TakesThreeWords(std::string_view operation) { return operation == "NullOperation"; }

// The choice between three words and none is made outside the loops, so no branch is timed with
// the call. Using the returned ax keeps the result from being optimised away.
void FarCallRoundTrip(benchmark::State& state, const char* operation) {
    PrepareScreen(Mode::Or);
    FarCaller call(operation);
    if (TakesThreeWords(operation))
        for (auto _ : state) benchmark::DoNotOptimize(call({1, 2, 3}).ax);
    else
        for (auto _ : state) benchmark::DoNotOptimize(call({}).ax);
}

// The same round trip through Host::call, which builds its argument list per call.
void HostCallRoundTrip(benchmark::State& state, const char* operation) {
    host::Host& h = TheHost();
    // The slot is looked up before the loop, so the difference from FarCallRoundTrip lies in the
    // call path and not in the name search.
    const int slot = host::slotOf(operation);
    const bool threeWords = TakesThreeWords(operation);
    PrepareScreen(Mode::Or);
    for (auto _ : state) {
        if (threeWords) benchmark::DoNotOptimize(h.call(slot, {uint16_t(1), uint16_t(2), uint16_t(3)}).ax);
        else benchmark::DoNotOptimize(h.call(slot, {}).ax);
    }
}

}  // namespace

// The part before the slash is shared with the peers' cases for the same workload. The --table
// filter in main.cpp matches the start of these names, so a new case must begin with W1 to W6 or
// FarCall to be included.
BENCHMARK_CAPTURE(W1, driver_or, Mode::Or)->Name("W1_lines/driver_or")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(W1, driver_xor, Mode::Xor)->Name("W1_lines/driver_xor")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(W2, driver_or, Mode::Or)->Name("W2_short_lines/driver_or")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(W2, driver_xor, Mode::Xor)->Name("W2_short_lines/driver_xor")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(W3, driver_or, Mode::Or)->Name("W3_rects/driver_or")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(W3, driver_xor, Mode::Xor)->Name("W3_rects/driver_xor")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(W3bScreen, clear, "ClearRect", Mode::Or)
    ->Name("W3b_clear/driver_clear")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(W3bScreen, fill_or, "FillRect", Mode::Or)
    ->Name("W3b_fill/driver_or")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(W3bScreen, fill_xor, "FillRect", Mode::Xor)
    ->Name("W3b_fill/driver_xor")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Circles, or, Mode::Or, false)->Name("W4_circles/driver_or")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Circles, xor, Mode::Xor, false)->Name("W4_circles/driver_xor")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Circles, filled_or, Mode::Or, true)->Name("W5_filled_circles/driver_or")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Circles, filled_xor, Mode::Xor, true)->Name("W5_filled_circles/driver_xor")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(W6, or, Mode::Or)->Name("W6_text/driver_or")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(W6, xor, Mode::Xor)->Name("W6_text/driver_xor")->Unit(benchmark::kMillisecond);

// No unit is set, so these report in the library's default nanoseconds, which suits a single call
// per iteration.
BENCHMARK_CAPTURE(FarCallRoundTrip, null, "NullOperation")->Name("FarCall/NullOperation");
BENCHMARK_CAPTURE(FarCallRoundTrip, color, "GetColor")->Name("FarCall/GetColor");
BENCHMARK_CAPTURE(HostCallRoundTrip, null, "NullOperation")->Name("FarCall/NullOperation_HostCall");
BENCHMARK_CAPTURE(HostCallRoundTrip, color, "GetColor")->Name("FarCall/GetColor_HostCall");

}  // namespace ncr::bench
