#pragma once
// Figures the benchmarks print.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

}  // namespace bench
