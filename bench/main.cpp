// ncr640_bench: the Google Benchmark cases of bench/, plus two modes.
//   ncr640_bench --table   the side-by-side run: every workload of the driver
//                          and its peers, interleaved repetitions, medians,
//                          then the table (driver, fastest peer, ratio);
//                          exits with 1 when a target is missed.
//   ncr640_bench --smoke   every benchmark once; no timing is judged.
// Other arguments are Google Benchmark's and come after these defaults. In
// every mode the workloads are drawn once more at the end and their pixels
// checked; wrong pixels fail the run (exit status 2).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "table.h"
#include "workloads.h"

int main(int argc, char** argv) {
    // Checks the generator against its FNV values before anything is timed.
    const ncr::bench::Workloads& w = ncr::bench::TheWorkloads();
    std::fprintf(stderr, "workloads: W1 %zu lines, W2 %zu lines, W3 %zu rectangles, W4/W5 %zu circles, W6 %zu strings;"
                " check values match\n",
                w.w1.size(), w.w2.size(), w.w3.size(), w.w4.size(), w.w6.size());

    bool table = false, smoke = false;
    std::vector<std::string> args = {argv[0]};
    std::vector<std::string> user;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--table")) table = true;
        else if (!std::strcmp(argv[i], "--smoke")) smoke = true;
        else user.push_back(argv[i]);
    }
    if (table) {
        args.push_back("--benchmark_filter=^(W[1-6]|W7_limit|FarCall|RectWidth|Slope)");
        args.push_back("--benchmark_repetitions=15");
        args.push_back("--benchmark_enable_random_interleaving=true");
        args.push_back("--benchmark_min_time=0.05");
    }
    if (smoke) args.push_back("--benchmark_min_time=0");
    args.insert(args.end(), user.begin(), user.end());

    std::vector<char*> cargs;
    for (std::string& a : args) cargs.push_back(a.data());
    int count = int(cargs.size());
    benchmark::Initialize(&count, cargs.data());
    if (benchmark::ReportUnrecognizedArguments(count, cargs.data())) return 1;

    bool met = true;
    if (table) {
        ncr::bench::TableReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        met = reporter.PrintTable();
    } else {
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    std::fflush(stdout);
    if (!ncr::bench::VerifyDrawnPixels()) return 2;
    return met ? 0 : 1;
}
