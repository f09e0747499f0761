// The side-by-side table: a console reporter that keeps every repetition of
// every benchmark and, at the end, prints per workload the driver's median
// time per primitive, the fastest peer's, their ratio, the target and the
// spread of both; then the limits, the rectangle widths, the line slopes
// and the far calls, each against its own target.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace ncr::bench {

class TableReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;
    // Prints the table to stdout; false if a target is missed.
    bool PrintTable() const;

private:
    struct Result {
        std::vector<double> nsPerPrimitive;  // one a repetition
        double bytes = 0;                    // per iteration, when the case counts them
        std::string label;                   // what the case says it ran
        bool skipped = false;
        std::string message;
    };
    std::map<std::string, Result> results_;
};

}  // namespace ncr::bench
