/*
 * Gathers the time of every repetition under its benchmark's name, then compares medians with
 * fixed targets and prints the verdicts. ReportRuns fills results_ while the benchmarks run, and
 * PrintTable only reads it, so it has to be called after the last run. The two sides meet by name
 * alone: the strings in Rows and in the width, slope and far call lists must equal the registered
 * names, and a name without a result is reported as not run or left out, not counted as a miss.
 * One flag, allMet, runs through all the sections and becomes the return value.
 */
#include "table.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace ncr::bench {
namespace {

// Every peer of a kind of primitive; the fastest of them is a row's yardstick.
const std::vector<const char*> kLinePeers = {"sdl2_gfx_index8", "allegro_8bit", "gd_palette"};
// Only the rectangle rows list pixman, whose cases here are fills and nothing else.
const std::vector<const char*> kRectPeers = {"pixman_a8_fill", "pixman_a8_fill_boxes", "sdl2_gfx_index8",
                                             "allegro_8bit", "gd_palette"};
// Kept apart from the other lists, so that XOR drawing can be judged against XOR drawing as well
// as against the fastest plain peer.
const std::vector<const char*> kXorPeer = {"allegro_8bit_xor"};

// The family is stored separately from the driver's name because the two can differ:
// W3b_clear/driver_clear is measured against W7_limit/memset_64000. A target above 1 allows the
// driver to be slower, 1.15 by up to 15 percent.
struct Row {
    const char* label;
    const char* driver;  // benchmark name
    const char* family;  // the peers' benchmarks are family/peer
    std::vector<const char*> peers;
    double target;  // ratio driver / fastest peer; 0 for none
};

const std::vector<Row>& Rows() {
    static const std::vector<Row> rows = {
        {"W1 long lines, OR", "W1_lines/driver_or", "W1_lines", kLinePeers, 0.6},
        {"W1 long lines, XOR", "W1_lines/driver_xor", "W1_lines", kLinePeers, 0.6},
        {"W1 XOR vs XOR", "W1_lines/driver_xor", "W1_lines", kXorPeer, 0.6},
        {"W2 short lines, OR", "W2_short_lines/driver_or", "W2_short_lines", kLinePeers, 0.6},
        {"W2 short lines, XOR", "W2_short_lines/driver_xor", "W2_short_lines", kLinePeers, 0.6},
        {"W2 XOR vs XOR", "W2_short_lines/driver_xor", "W2_short_lines", kXorPeer, 0.6},
        {"W3 rectangles, OR", "W3_rects/driver_or", "W3_rects", kRectPeers, 0.6},
        {"W3 rectangles, XOR", "W3_rects/driver_xor", "W3_rects", kRectPeers, 0.6},
        {"W3 XOR vs XOR", "W3_rects/driver_xor", "W3_rects", kXorPeer, 0.6},
        {"W3b ClearRect screen", "W3b_clear/driver_clear", "W7_limit", {"memset_64000"}, 1.15},
        {"W3b FillRect screen, OR", "W3b_fill/driver_or", "W7_limit", {"or_loop_64000"}, 1.2},
        {"W3b FillRect screen, XOR", "W3b_fill/driver_xor", "W7_limit", {"or_loop_64000"}, 1.2},
        {"W3b vs 8-bit screen fill", "W3b_fill/driver_or", "W3b_fill", kRectPeers, 0},
        {"W4 circle outlines, OR", "W4_circles/driver_or", "W4_circles", kLinePeers, 0.5},
        {"W4 circle outlines, XOR", "W4_circles/driver_xor", "W4_circles", kLinePeers, 0.5},
        {"W4 XOR vs XOR", "W4_circles/driver_xor", "W4_circles", kXorPeer, 0.5},
        {"W5 filled circles, OR", "W5_filled_circles/driver_or", "W5_filled_circles", kLinePeers, 0.5},
        {"W5 filled circles, XOR", "W5_filled_circles/driver_xor", "W5_filled_circles", kLinePeers, 0.5},
        {"W5 XOR vs XOR", "W5_filled_circles/driver_xor", "W5_filled_circles", kXorPeer, 0.5},
        {"W6 text, OR", "W6_text/driver_or", "W6_text", kLinePeers, 0.3},
        {"W6 text, XOR", "W6_text/driver_xor", "W6_text", kLinePeers, 0.3},
    };
    return rows;
}

// The names the peers go by in the table.
std::string PeerName(const std::string& name) {
    if (name == "memset_64000") return "memset 64000 B";
    if (name == "or_loop_64000") return "OR loop 64000 B";
    return name;
}

std::string Time(double ns) {
    char buffer[32];
    // The unit is chosen before rounding: 1500 gives "1.50 us", while 999.97 still prints as
    // "1000.0 ns".
    if (ns >= 1e6) std::snprintf(buffer, sizeof buffer, "%.2f ms", ns / 1e6);
    else if (ns >= 1e3) std::snprintf(buffer, sizeof buffer, "%.2f us", ns / 1e3);
    else std::snprintf(buffer, sizeof buffer, "%.1f ns", ns);
    return buffer;
}

// The value at fraction f of the sorted repetitions, interpolated.
double Quantile(std::vector<double> v, double f) {
    // The vector is taken by value, so sorting leaves the stored repetitions in their order. It
    // must not be empty, as size() - 1 would wrap around.
    std::sort(v.begin(), v.end());
    // For 10, 20, 30, 40 and f = 0.25 the position is 0.75, which lies three quarters of the way
    // from 10 to 20 and gives 17.5.
    double at = f * double(v.size() - 1);
    size_t i = size_t(at);
    // There is no right-hand neighbour at the last element, which is also the case for a single
    // repetition.
    if (i + 1 >= v.size()) return v.back();
    return v[i] + (at - double(i)) * (v[i + 1] - v[i]);
}

double Median(const std::vector<double>& v) { return Quantile(v, 0.5); }

// Half the interquartile range as a share of the median, in percent.
double Spread(const std::vector<double>& v) {
    // The factor 50 is one half times 100 percent. For 10, 20, 30, 40 the quartiles are 17.5 and
    // 32.5 and the median 25, so the spread is 50 * 15 / 25 = 30 percent.
    return 50.0 * (Quantile(v, 0.75) - Quantile(v, 0.25)) / Median(v);
}

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

}  // namespace

void TableReporter::ReportRuns(const std::vector<Run>& runs) {
    std::vector<Run> shown;
    bool anyAggregate = false;
    // When the group has aggregates the console shows those alone; otherwise it shows the single
    // runs. Storing for the table does not depend on this.
    for (const Run& run : runs) anyAggregate = anyAggregate || run.run_type == Run::RT_Aggregate;
    for (const Run& run : runs) {
        std::string name = run.run_name.function_name;
        // Built from the function name and arguments only, for example RectWidth/or/160, so that
        // all repetitions of a case fall under one key.
        if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
        if (run.run_type == Run::RT_Aggregate || !anyAggregate) shown.push_back(run);
        // Means and medians computed by the library must not be stored, or they would count as
        // further repetitions.
        if (run.run_type == Run::RT_Aggregate) continue;
        Result& r = results_[name];
        if (run.error_occurred) {
            // One failed repetition marks the whole case, and nothing resets the mark, even if
            // other repetitions gave times.
            r.skipped = true;
            r.message = run.error_message;
            continue;
        }
        // The adjusted time is per iteration in the run's own unit, and the multiplier is the
        // number of such units in a second: 2.5 ms gives 2.5 * 1e9 / 1e3 = 2,500,000 ns.
        double ns = run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
        auto primitives = run.counters.find("primitives");
        // A case without this counter is taken as one primitive per iteration, and a count of zero
        // is treated the same way below to avoid dividing by it.
        double n = primitives == run.counters.end() ? 1.0 : double(primitives->second);
        r.nsPerPrimitive.push_back(ns / (n > 0 ? n : 1.0));
        auto bytes = run.counters.find("bytes");
        if (bytes != run.counters.end()) r.bytes = double(bytes->second);
        r.label = run.report_label;
    }
    if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
}

bool TableReporter::PrintTable() const {
    bool allMet = true;
    // Null stands for not run, skipped or without times, so a non-null result can be passed to
    // Median without another check.
    auto usable = [&](const std::string& name) -> const Result* {
        auto it = results_.find(name);
        if (it == results_.end() || it->second.skipped || it->second.nsPerPrimitive.empty()) return nullptr;
        return &it->second;
    };

    std::printf("\nSide by side (medians of interleaved repetitions, time per primitive; spread: half the\n"
                "interquartile range of the driver's and the peer's repetitions)\n");
    std::printf("%-26s %10s  %-24s %10s %7s %7s  %-6s  %s\n", "workload", "driver", "fastest peer", "peer", "ratio",
                "target", "", "spread");
    for (const Row& row : Rows()) {
        // Looked up directly and not through usable, because the two failures differ: a driver
        // case that did not run leaves the verdict alone, while a skipped one counts as a miss.
        auto d = results_.find(row.driver);
        if (d == results_.end()) {
            std::printf("%-26s %10s  (not run)\n", row.label, "-");
            continue;
        }
        if (d->second.skipped) {
            std::printf("%-26s %10s  %s\n", row.label, "-", d->second.message.c_str());
            allMet = false;
            continue;
        }
        std::string peer;
        const Result* peerResult = nullptr;
        for (const char* p : row.peers) {
            const Result* r = usable(std::string(row.family) + "/" + p);
            // The comparison is strict, so on equal medians the peer listed first stays.
            if (r && (!peerResult || Median(r->nsPerPrimitive) < Median(peerResult->nsPerPrimitive))) {
                peer = p;
                peerResult = r;
            }
        }
        // There is at least one time here, since ReportRuns either adds a time or marks the entry
        // as skipped.
        const double driverNs = Median(d->second.nsPerPrimitive);
        // With nothing to compare against, the row shows the driver's time and does not affect the
        // verdict.
        if (!peerResult) {
            std::printf("%-26s %10s  %-24s\n", row.label, Time(driverNs).c_str(), "(no peer built)");
            continue;
        }
        const double peerNs = Median(peerResult->nsPerPrimitive);
        char target[16] = "-";
        if (row.target > 0) std::snprintf(target, sizeof target, "<= %.3g", row.target);
        double ratio = driverNs / peerNs;
        // A row without a target counts as met. Otherwise lower is better: 3 us against a peer's 6
        // us is 0.5, which meets 0.6.
        bool met = row.target <= 0 || ratio <= row.target;
        allMet = allMet && met;
        std::printf("%-26s %10s  %-24s %10s %7.3f %7s  %-6s  +-%.0f%% +-%.0f%%\n", row.label, Time(driverNs).c_str(),
                    (PeerName(peer) + (peerResult->label.empty() ? "" : " " + peerResult->label)).c_str(), Time(peerNs).c_str(), ratio, target, row.target > 0 ? Verdict(met) : "",
                    Spread(d->second.nsPerPrimitive), Spread(peerResult->nsPerPrimitive));
    }

    // Rectangles of every width against the bytes per nanosecond of whole rows.
    const Result* full = usable("RectWidth/or/160");
    // The full width is the yardstick for this section, so without it no width is judged.
    if (full) {
        const double fullRate = full->bytes / Median(full->nsPerPrimitive);
        std::printf("\nFillRect of 400 rows by width, OR (whole rows: %.1f bytes/ns)\n", fullRate);
        std::printf("%-26s %10s  %-24s %10s %7s %7s\n", "width", "time", "bytes/ns", "", "ratio", "target");
        for (int bytes : {4, 16, 40, 80, 120, 158, 159}) {
            char name[40];
            std::snprintf(name, sizeof name, "RectWidth/or/%d", bytes);
            const Result* r = usable(name);
            if (!r) continue;
            const double ns = Median(r->nsPerPrimitive);
            // Rates are compared, not times, because narrower rectangles write fewer bytes. If
            // whole rows reach 40 bytes/ns and 16000 bytes take 500 ns, the rate is 32 and the
            // ratio 40 / 32 = 1.25, within 1.3.
            const double ratio = fullRate / (r->bytes / ns);
            bool met = ratio <= 1.3;
            allMet = allMet && met;
            char label[40], rate[24];
            // The first and last pixel of the span are masked off, so 40 bytes hold 158 drawn
            // pixels.
            std::snprintf(label, sizeof label, "%d bytes (%d pixels)", bytes, 4 * bytes - 2);
            std::snprintf(rate, sizeof rate, "%.1f", r->bytes / ns);
            std::printf("%-26s %10s  %-24s %10s %7.3f %7s  %-6s  +-%.0f%%\n", label, Time(ns).c_str(), rate, "", ratio,
                        "<= 1.3", Verdict(met), Spread(r->nsPerPrimitive));
        }
    }

    // Lines of 400 pixels at one slope after another, each against its neighbours.
    std::vector<std::pair<std::string, const Result*>> slopes;
    for (const char* axis : {"x_major", "y_major"}) {
        for (int minor : {40, 80, 120, 160, 200, 240, 280, 320, 360, 398, 399}) {
            if (std::string(axis) == "y_major" && minor == 399) continue;  // 45 degrees is listed once
            char name[40];
            std::snprintf(name, sizeof name, "Slope/%s/%d", axis, minor);
            // Slopes without a usable result are left out, so a neighbour is the nearest one
            // measured.
            if (const Result* r = usable(name)) slopes.push_back({std::string(axis) + " " + std::to_string(minor), r});
        }
    }
    // x-major from flat to 45 degrees, then y-major from 45 degrees to steep.
    std::reverse(slopes.begin() + std::min<size_t>(slopes.size(), 11), slopes.end());
    if (!slopes.empty()) {
        std::printf("\nLines of 400 pixels by slope, OR (minor axis steps of 399; against the mean of the neighbours)\n");
        std::printf("%-26s %10s  %-24s %10s %7s %7s\n", "slope", "time", "neighbours", "", "ratio", "target");
        for (size_t i = 0; i < slopes.size(); ++i) {
            std::vector<double> around;
            // The first and last slope have just one neighbour, and the mean is then that
            // neighbour's time.
            if (i > 0) around.push_back(Median(slopes[i - 1].second->nsPerPrimitive));
            if (i + 1 < slopes.size()) around.push_back(Median(slopes[i + 1].second->nsPerPrimitive));
            double mean = 0;
            for (double v : around) mean += v / double(around.size());
            const double ns = Median(slopes[i].second->nsPerPrimitive);
            // A lone slope has nothing to be compared with and passes with a ratio of 1.
            const double ratio = around.empty() ? 1.0 : ns / mean;
            bool met = ratio <= 1.2;
            allMet = allMet && met;
            std::printf("%-26s %10s  %-24s %10s %7.3f %7s  %-6s  +-%.0f%%\n", slopes[i].first.c_str(),
                        Time(ns).c_str(), Time(mean).c_str(), "", ratio, "<= 1.2", Verdict(met),
                        Spread(slopes[i].second->nsPerPrimitive));
        }
    }

    std::printf("\nFar calls (round trip of one call)\n");
    for (const char* name : {"FarCall/NullOperation", "FarCall/GetColor", "FarCall/NullOperation_HostCall",
                             "FarCall/GetColor_HostCall"}) {
        const Result* r = usable(name);
        if (!r) continue;
        const double ns = Median(r->nsPerPrimitive);
        // This limit is an absolute time, not a ratio to a peer.
        bool met = ns <= 15.0;
        allMet = allMet && met;
        // Adding 8 skips the prefix "FarCall/", which every name in this list must therefore have.
        std::printf("%-26s %10s  %-24s %10s %7s %7s  %-6s  +-%.0f%%\n", name + 8, Time(ns).c_str(),
                    std::string(name).ends_with("HostCall") ? "through Host::call" : "direct far call", "", "",
                    "<= 15ns", Verdict(met), Spread(r->nsPerPrimitive));
    }
    std::printf("\n%s\n", allMet ? "Every target met." : "Some targets MISSED.");
    return allMet;
}

}  // namespace ncr::bench
