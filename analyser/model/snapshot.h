#pragma once
// Immutable copies of the headers that give later units their context
// (parameter sets, video object layers, sequence layers, entry points):
// made once per header and shared by every element parsed with it.

#include <array>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

// A shared immutable copy of value; null when no memory is left.
template <class T>
std::shared_ptr<const T> Snapshot(const T& value) {
  try {
    return std::make_shared<const T>(value);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

namespace snapshot_detail {

// Which bytes of T hold members, as opposed to the padding between them,
// which holds whatever the memory held (a copy may carry it along). Told by
// constructing T over zeros and over ones: the bytes where the two differ
// are those no member initializer wrote. The library's headers give every
// member an initializer; a member without one would not be compared.
template <class T>
const std::array<bool, sizeof(T)>& MemberBytes() {
  static const std::array<bool, sizeof(T)> bytes = [] {
    alignas(T) unsigned char zeros[sizeof(T)];
    alignas(T) unsigned char ones[sizeof(T)];
    std::memset(zeros, 0, sizeof(T));
    std::memset(ones, 0xFF, sizeof(T));
    const T* overZeros = new (zeros) T;
    const T* overOnes = new (ones) T;
    std::array<bool, sizeof(T)> members{};
    for (size_t i = 0; i < sizeof(T); ++i) members[i] = zeros[i] == ones[i];
    overZeros->~T();
    overOnes->~T();
    return members;
  }();
  return bytes;
}

// The member bytes of T as runs of adjacent bytes, so that two headers are
// compared a run at a time rather than a byte at a time: a parameter set
// repeated before every picture is compared thousands of times a second.
struct ByteRun {
  size_t start;
  size_t length;
};

template <class T>
const std::vector<ByteRun>& MemberRuns() {
  static const std::vector<ByteRun> runs = [] {
    const std::array<bool, sizeof(T)>& members = MemberBytes<T>();
    std::vector<ByteRun> out;
    for (size_t i = 0; i < sizeof(T);) {
      if (!members[i]) {
        ++i;
        continue;
      }
      size_t end = i;
      while (end < sizeof(T) && members[end]) ++end;
      out.push_back({i, end - i});
      i = end;
    }
    return out;
  }();
  return runs;
}

}  // namespace snapshot_detail

// Whether a and b hold the same values, compared byte for byte but for
// padding. Only for headers that own no memory: a pointer member would
// compare addresses, not contents.
template <class T>
bool SameHeader(const T& a, const T& b) {
  const auto* x = reinterpret_cast<const unsigned char*>(&a);
  const auto* y = reinterpret_cast<const unsigned char*>(&b);
  for (const snapshot_detail::ByteRun& run : snapshot_detail::MemberRuns<T>())
    if (std::memcmp(x + run.start, y + run.start, run.length) != 0) return false;
  return true;
}

// previous when value holds the same header (a set repeated before every
// picture is kept once, whatever the length of the file), else a new
// snapshot; null when no memory is left.
template <class T>
std::shared_ptr<const T> SnapshotReusing(const T& value, const std::shared_ptr<const T>& previous) {
  if (previous && SameHeader(*previous, value)) return previous;
  return Snapshot(value);
}
