#pragma once
// A header copy in a record (element_record.h) as the bytes in which it
// differs from a base copy the store keeps: the frames, packets and
// pictures of one stream repeat most of their header (a frame length, a
// counter, the low bytes of a time stamp change), so a record holds a few
// bytes where the copy has 8 to 40.
//
// In the record: the base's index among what the store keeps, a number
// whose bit i tells that byte i differs, then those bytes.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "analyser/model/element_record.h"
#include "analyser/model/element_store.h"
#include "analyser/model/snapshot.h"

namespace based_record {

template <class Copy>
constexpr void CheckCopy() {
  static_assert(std::is_trivially_copyable_v<Copy> && sizeof(Copy) <= 64,
                "a based record holds a trivially copyable copy of up to 64 bytes");
}

// Bit i set: byte i of a and b differ. Sixteen bytes at a time where the
// processor has SSE2: a copy is compared with each base for every unit.
template <class Copy>
uint64_t DifferingBytes(const Copy& a, const Copy& b) {
  CheckCopy<Copy>();
  const auto* x = reinterpret_cast<const unsigned char*>(&a);
  const auto* y = reinterpret_cast<const unsigned char*>(&b);
#if defined(__SSE2__)
  constexpr size_t kBlocks = (sizeof(Copy) + 15) / 16;
  alignas(16) unsigned char left[kBlocks * 16] = {};
  alignas(16) unsigned char right[kBlocks * 16] = {};
  std::memcpy(left, x, sizeof(Copy));
  std::memcpy(right, y, sizeof(Copy));
  uint64_t mask = 0;
  for (size_t i = 0; i < kBlocks; ++i) {
    const __m128i equal = _mm_cmpeq_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(left + 16 * i)),
                                         _mm_load_si128(reinterpret_cast<const __m128i*>(right + 16 * i)));
    mask |= uint64_t{~static_cast<unsigned>(_mm_movemask_epi8(equal)) & 0xFFFFu} << (16 * i);
  }
  return mask;
#else
  uint64_t mask = 0;
  for (size_t i = 0; i < sizeof(Copy); ++i)
    if (x[i] != y[i]) mask |= uint64_t{1} << i;
  return mask;
#endif
}

// Reads a copy written against a base the store keeps.
template <class Copy>
Copy Read(element_record::Reader& r, const element_record::Kept& kept) {
  CheckCopy<Copy>();
  Copy copy = *static_cast<const Copy*>(kept[static_cast<size_t>(r.Number())].get());
  auto* bytes = reinterpret_cast<unsigned char*>(&copy);
  for (uint64_t mask = r.Number(); mask; mask &= mask - 1) bytes[__builtin_ctzll(mask)] = r.Byte();
  return copy;
}

// The bases one stream's copies are written against: a few, so that
// copies of two shapes in turn (a packet with a clock reference, one with
// stuffing) each find one near. A copy far from all of them becomes a base
// in place of the oldest.
template <class Copy>
class Bases {
 public:
  // Appends Copy(args...) to record against the nearest base. False when
  // memory for a new base ran out.
  template <class... Args>
  bool Write(CElementStore& store, element_record::Packed& record, const Args&... args) {
    CheckCopy<Copy>();
    // Made over zeros, so that the padding between its members compares
    // equal from copy to copy.
    alignas(Copy) unsigned char storage[sizeof(Copy)] = {};
    const Copy& copy = *new (storage) Copy(args...);
    Base* nearest = nullptr;
    uint64_t nearestMask = 0;
    int nearestCount = kFar + 1;
    for (Base& base : bases_) {
      // A base the store no longer keeps (it was cleared) is made again.
      if (!base.copy || !store.Keeps(base.index, base.copy.get())) continue;
      const uint64_t mask = DifferingBytes(*base.copy, copy);
      const int count = __builtin_popcountll(mask);
      if (count < nearestCount) {
        nearest = &base;
        nearestMask = mask;
        nearestCount = count;
      }
    }
    if (!nearest) {
      nearest = &bases_[next_];
      next_ = (next_ + 1) % kBases;
      nearest->copy = Snapshot(copy);
      if (!nearest->copy) return false;
      nearest->index = store.Keep(nearest->copy);
      if (nearest->index < 0) {
        nearest->copy.reset();
        return false;
      }
      nearestMask = 0;
    }
    record.Number(static_cast<uint64_t>(nearest->index));
    record.Number(nearestMask);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&copy);
    for (uint64_t mask = nearestMask; mask; mask &= mask - 1) record.Byte(bytes[__builtin_ctzll(mask)]);
    return true;
  }

 private:
  static constexpr int kBases = 4;
  // More differing bytes than this make the copy a base of its own.
  static constexpr int kFar = sizeof(Copy) / 4 > 4 ? static_cast<int>(sizeof(Copy) / 4) : 4;
  struct Base {
    std::shared_ptr<const Copy> copy;
    int64_t index = -1;
  };
  Base bases_[kBases];
  int next_ = 0;
};

}  // namespace based_record
