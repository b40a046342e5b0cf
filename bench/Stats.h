#pragma once
// Figures the benchmarks print.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace bench {

inline double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

inline double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

// a[i] / b[i] for each round: a round's two sides ran back to back under the same load, so their
// ratio drifts less with the machine than the ratio of two medians taken over all rounds.
inline std::vector<double> ratios(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> out;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (b[i] > 0) out.push_back(a[i] / b[i]);
    return out;
}

// "median (min-max)" of v, each value times scale, with the given number of decimals.
inline std::string spread(const std::vector<double>& v, double scale = 1, int decimals = 2) {
    if (v.empty()) return "-";
    auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    char text[96];
    std::snprintf(text, sizeof text, "%.*f (%.*f-%.*f)", decimals, median(v) * scale, decimals, *lo * scale, decimals,
                  *hi * scale);
    return text;
}

// The machine's load averages over 1, 5 and 15 minutes: figures taken while other work runs
// are read with it.
inline std::string loadAverage() {
    double load[3];
    if (getloadavg(load, 3) != 3) return "load unknown";
    char text[64];
    std::snprintf(text, sizeof text, "load %.2f/%.2f/%.2f", load[0], load[1], load[2]);
    return text;
}

// Both sides of a round, each going first in every other round, so that neither always meets the
// caches or the machine the other leaves.
template <class A, class B>
void inTurn(int round, A&& a, B&& b) {
    if (round % 2) {
        b();
        a();
    } else {
        a();
        b();
    }
}

// "met" or "missed": a ratio against its target, which it must not pass (atMost) or must reach.
inline const char* verdict(double ratio, double target, bool atMost = true) {
    return (atMost ? ratio <= target : ratio >= target) ? "met" : "missed";
}

// --smoke: the least workload that still runs every part of the bench once, for the test run
// (./dev test), which catches a bench that crashes or whose sides stop doing the same work. Its
// figures mean nothing (sanitizers, one round).
inline bool smoke(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--smoke") == 0) return true;
    return false;
}

}  // namespace bench
