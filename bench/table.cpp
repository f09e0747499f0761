#include "table.h"

#include <cstdio>
#include <vector>

namespace ncr::bench {
namespace {

struct Row {
    const char* label;
    const char* driver;
    std::vector<const char*> peers;
    double target;  // ratio driver / fastest peer; 0 for none
};

const std::vector<Row>& Rows() {
    static const std::vector<Row> rows = {
        {"W1 long lines, OR", "W1_lines/driver_or", {"W1_lines/sdl2_gfx_index8"}, 0.8},
        {"W1 long lines, XOR", "W1_lines/driver_xor", {"W1_lines/sdl2_gfx_index8"}, 0.8},
        {"W2 short lines, OR", "W2_short_lines/driver_or", {"W2_short_lines/sdl2_gfx_index8"}, 0.5},
        {"W2 short lines, XOR", "W2_short_lines/driver_xor", {"W2_short_lines/sdl2_gfx_index8"}, 0.5},
        {"W3 rectangles, OR", "W3_rects/driver_or",
         {"W3_rects/pixman_a8_fill", "W3_rects/pixman_a8_fill_boxes", "W3_rects/sdl2_gfx_index8"}, 1.0},
        {"W3 rectangles, XOR", "W3_rects/driver_xor",
         {"W3_rects/pixman_a8_fill", "W3_rects/pixman_a8_fill_boxes", "W3_rects/sdl2_gfx_index8"}, 1.0},
        {"W3b ClearRect screen", "W3b_clear/driver_clear", {"W7_limit/memset_64000"}, 1.5},
        {"W3b FillRect screen, OR", "W3b_fill/driver_or", {"W7_limit/or_loop_64000"}, 1.5},
        {"W3b FillRect screen, XOR", "W3b_fill/driver_xor", {"W7_limit/or_loop_64000"}, 0},
        {"W3b vs a8 screen fill", "W3b_fill/driver_or",
         {"W3b_fill/pixman_a8_fill", "W3b_fill/pixman_a8_fill_boxes", "W3b_fill/sdl2_gfx_index8"}, 0},
        {"W4 circle outlines, OR", "W4_circles/driver_or", {"W4_circles/sdl2_gfx_index8"}, 0.3},
        {"W4 circle outlines, XOR", "W4_circles/driver_xor", {"W4_circles/sdl2_gfx_index8"}, 0.3},
        {"W5 filled circles, OR", "W5_filled_circles/driver_or", {"W5_filled_circles/sdl2_gfx_index8"}, 0.2},
        {"W5 filled circles, XOR", "W5_filled_circles/driver_xor", {"W5_filled_circles/sdl2_gfx_index8"}, 0.2},
        {"W6 text, OR", "W6_text/driver_or", {"W6_text/sdl2_gfx_index8"}, 0.3},
        {"W6 text, XOR", "W6_text/driver_xor", {"W6_text/sdl2_gfx_index8"}, 0.3},
    };
    return rows;
}

// The names the peers go by in the table.
std::string PeerName(const std::string& benchmark) {
    std::string name = benchmark.substr(benchmark.find('/') + 1);
    if (name == "memset_64000") return "memset 64000 B";
    if (name == "or_loop_64000") return "OR loop 64000 B";
    return name;
}

std::string Time(double ns) {
    char buffer[32];
    if (ns >= 1e6) std::snprintf(buffer, sizeof buffer, "%.2f ms", ns / 1e6);
    else if (ns >= 1e3) std::snprintf(buffer, sizeof buffer, "%.2f us", ns / 1e3);
    else std::snprintf(buffer, sizeof buffer, "%.1f ns", ns);
    return buffer;
}

}  // namespace

void TableReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
        if (!median && !single && !run.error_occurred) continue;
        Result r;
        if (run.error_occurred) {
            r.skipped = true;
            r.message = run.error_message;
        } else {
            double ns = run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            auto primitives = run.counters.find("primitives");
            double n = primitives == run.counters.end() ? 1.0 : double(primitives->second);
            r.nsPerPrimitive = ns / (n > 0 ? n : 1.0);
        }
        results_[run.run_name.function_name] = r;
    }
}

bool TableReporter::PrintTable() const {
    bool allMet = true;
    std::printf("\nSide by side (medians of interleaved repetitions, time per primitive)\n");
    std::printf("%-26s %12s  %-30s %12s %8s %7s  %s\n", "workload", "driver", "fastest peer", "peer", "ratio",
                "target", "");
    for (const Row& row : Rows()) {
        auto d = results_.find(row.driver);
        std::string peer;
        double peerNs = 0;
        for (const char* p : row.peers) {
            auto it = results_.find(p);
            if (it == results_.end() || it->second.skipped) continue;
            if (peer.empty() || it->second.nsPerPrimitive < peerNs) {
                peer = p;
                peerNs = it->second.nsPerPrimitive;
            }
        }
        char target[16] = "-";
        if (row.target > 0) std::snprintf(target, sizeof target, "<= %.1f", row.target);
        if (d == results_.end()) {
            std::printf("%-26s %12s  (not run)\n", row.label, "-");
            continue;
        }
        if (d->second.skipped) {
            std::printf("%-26s %12s  %s\n", row.label, "-", d->second.message.c_str());
            continue;
        }
        if (peer.empty()) {
            std::printf("%-26s %12s  %-30s\n", row.label, Time(d->second.nsPerPrimitive).c_str(), "(no peer built)");
            continue;
        }
        double ratio = d->second.nsPerPrimitive / peerNs;
        bool met = row.target <= 0 || ratio <= row.target;
        allMet = allMet && met;
        std::printf("%-26s %12s  %-30s %12s %8.3f %7s  %s\n", row.label, Time(d->second.nsPerPrimitive).c_str(),
                    PeerName(peer).c_str(), Time(peerNs).c_str(), ratio, target,
                    row.target > 0 ? (met ? "met" : "MISSED") : "");
    }
    const char* calls[] = {"FarCall/NullOperation", "FarCall/GetColor"};
    for (const char* name : calls) {
        auto it = results_.find(name);
        if (it == results_.end() || it->second.skipped) continue;
        bool met = it->second.nsPerPrimitive <= 30.0;
        allMet = allMet && met;
        std::printf("%-26s %12s  %-30s %12s %8s %7s  %s\n", name + 8, Time(it->second.nsPerPrimitive).c_str(),
                    "far-call round trip", "", "", "<= 30ns", met ? "met" : "MISSED");
    }
    return allMet;
}

}  // namespace ncr::bench
