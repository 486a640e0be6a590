// SPDX-License-Identifier: MIT
// The median of the benchmarks' samples: the middle one, or the mean of the
// two middle ones; 0 for none.
#ifndef MORVANE_BENCH_MEDIAN_H
#define MORVANE_BENCH_MEDIAN_H

#include <algorithm>
#include <cstddef>
#include <vector>

template <typename T> T median(std::vector<T> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? T() : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

#endif
