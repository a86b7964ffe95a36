// Which of a module's fast paths this processor runs: 0 plain C++, 1 SSE2,
// 2 AVX2. Each module keeps its own setting, found on first use from what the
// module was built with and what the processor offers; tests and benchmarks
// may cap it to time or check the lower levels.
#pragma once

#include <atomic>

class SimdLevelSetting {
 public:
  constexpr SimdLevelSetting(bool sse2Built, bool avx2Built) : sse2_(sse2Built), avx2_(avx2Built) {}

  int Get() {
    int level = level_.load(std::memory_order_relaxed);
    if (level < 0) {
      level = Detect();
      level_.store(level, std::memory_order_relaxed);
    }
    return level;
  }

  // At most `highest` (below 0 counts as 0), never above what the processor runs.
  int Limit(int highest) {
    int level = Detect();
    if (highest < level) level = highest < 0 ? 0 : highest;
    level_.store(level, std::memory_order_relaxed);
    return level;
  }

 private:
  int Detect() const {
#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
    if (avx2_) {
      __builtin_cpu_init();
      if (__builtin_cpu_supports("avx2")) return 2;
    }
#endif
    return sse2_ ? 1 : 0;
  }

  bool sse2_, avx2_;
  std::atomic<int> level_{-1};
};
