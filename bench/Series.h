// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

// The median of a series of timings (the mean of the middle two for an even count).
inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Median, min and max of a series of seconds, in milliseconds, as counters named after it.
inline void report(benchmark::State& state, const std::string& name,
                   const std::vector<double>& seconds)
{
    state.counters[name + "_ms_median"] = median(seconds) * 1e3;
    state.counters[name + "_ms_min"] = *std::min_element(seconds.begin(), seconds.end()) * 1e3;
    state.counters[name + "_ms_max"] = *std::max_element(seconds.begin(), seconds.end()) * 1e3;
}
