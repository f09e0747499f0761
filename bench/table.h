// The side-by-side table: a console reporter that also keeps the median of
// every benchmark and, at the end, prints per workload the driver's time per
// primitive, the fastest peer's, their ratio and the target.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>

namespace ncr::bench {

class TableReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;
    // Prints the table to stdout; false if a target is missed.
    bool PrintTable() const;

private:
    struct Result {
        double nsPerPrimitive = 0;
        bool skipped = false;
        std::string message;
    };
    std::map<std::string, Result> results_;
};

}  // namespace ncr::bench
