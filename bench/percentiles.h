// The latency summary every benchmark prints: p50, p99 and the maximum.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <vector>

inline double Percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  const std::size_t rank = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(rank, values.size() - 1)];
}

// values in milliseconds, at least one.
inline void PrintPercentiles(const std::vector<double>& values) {
  std::printf("    p50 %.2f ms, p99 %.2f ms, max %.2f ms\n", Percentile(values, 0.50), Percentile(values, 0.99),
              *std::max_element(values.begin(), values.end()));
}
