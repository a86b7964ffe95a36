// The typed-character ring: 256 UTF-16 units between the text window's
// character handler (writer) and the line input (reader). With the main
// window's console dialogues the two run on different threads, so each side
// owns one counter: the writer only moves `written_`, the reader only `read_`.
#pragma once

#include <atomic>

class TypedRing {
 public:
  static constexpr unsigned kCapacity = 256;

  // Appends one unit; false (and the unit dropped) when the ring is full.
  bool Append(char16_t unit) {
    unsigned w = written_.load(std::memory_order_relaxed);
    unsigned r = read_.load(std::memory_order_acquire);
    if (w - r >= kCapacity) return false;
    units_[w % kCapacity] = unit;
    written_.store(w + 1, std::memory_order_release);
    return true;
  }

  // Takes the oldest unit, or 0 when the ring is empty.
  char16_t Take() {
    unsigned r = read_.load(std::memory_order_relaxed);
    unsigned w = written_.load(std::memory_order_acquire);
    if (r == w) return 0;
    char16_t unit = units_[r % kCapacity];
    read_.store(r + 1, std::memory_order_release);
    return unit;
  }

  unsigned Count() const { return written_.load() - read_.load(); }

  // Drops everything unread; reader side only.
  void Clear() { read_.store(written_.load()); }

 private:
  char16_t units_[kCapacity] = {};
  std::atomic<unsigned> written_{0};
  std::atomic<unsigned> read_{0};
};
