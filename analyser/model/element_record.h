#pragma once
// A unit kept in the store as a few bytes in its arena instead of an
// element: a file has tens of millions of units, and an element with its
// slot takes 40 to 90 bytes where a record with its slot takes 10 to 25.
// The record holds the unit's position and the values its description
// reads, as variable-length numbers (most are small or zero) or as the
// bytes in which its header differs from a base header the store keeps
// (based_record.h); headers shared by many units (parameter sets, tables)
// are named by where the store keeps them (CElementStore::Keep). The
// unit's element is made from the record when it is asked for.
//
// The store's slot holds the record's address shifted up two bits, with
// bit 1 set and bit 0 clear (an element's address ends in three zero bits
// and a packet word, ts_packet_record.h, in a set bit 0), and in its top
// bits the record's type and the view flags, so that the record itself is
// only the unit's position and values:
//
//   bits 0-1: 2   bits 2-50: address   bits 51-56: the type
//   bits 61-63: open, marked, visible

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "analyser/model/ts_packet_record.h"

class CSyntaxElement;

namespace element_record {

inline bool IsRecord(uintptr_t slot) { return (slot & 3) == 2; }

// What the store keeps for records to name (CElementStore::Keep), by index.
using Kept = std::vector<std::shared_ptr<const void>>;

enum Type : uint8_t {
  kH264Slice = 1,
  kH264Sei,
  kH264AccessUD,
  kH264Filler,
  kH264SeqParSet,
  kH264PictParSet,
  kTSPacket,  // a transport packet that is not one word: an adaptation field, 192 or 204 bytes
  kTSTablePAT,
  kTSTablePMT,
  kPesPacket,
  kAACFrame,
  kAC3Frame,
  kVESPicture,
  kVESPictureCodingExt,
  kVESSeqHdr,
  kVESSeqExt,
  kVESGop,
  kTypeEnd
};

// A record being written, to be copied into the store's arena: its type,
// its position first, then what its type needs. A number is written seven
// bits a byte, low first, the top bit telling that more follow.
class Packed {
 public:
  Packed(Type type, int64_t position);
  Type GetType() const { return type_; }
  const uint8_t* Bytes() const { return bytes_; }
  size_t Size() const { return size_; }

  void Number(uint64_t v) {
    for (; v >= 0x80; v >>= 7) Byte(static_cast<uint8_t>(v | 0x80));
    Byte(static_cast<uint8_t>(v));
  }
  // A value that may be negative, folded onto the naturals first (0, -1,
  // 1, -2, ... as 0, 1, 2, 3, ...).
  void Signed(int64_t v) { Number(Folded(v)); }
  void Byte(uint8_t b) { bytes_[size_++] = b; }

  static uint64_t Folded(int64_t v) { return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63); }

  // The longest record: a slice with every value at its widest, or a
  // header of 40 bytes that differs from its base in every byte.
  static constexpr size_t kMaxBytes = 272;

 private:
  Type type_;
  size_t size_ = 0;
  uint8_t bytes_[kMaxBytes];
};

// Reads what a Packed was written with, after the position; a record is only ever
// read as it was written.
class Reader {
 public:
  explicit Reader(const uint8_t* record);
  int64_t GetPosition() const { return position_; }
  uint64_t Number() {
    uint64_t v = 0;
    for (int shift = 0;; shift += 7) {
      const uint8_t b = *at_++;
      v |= uint64_t{b & 0x7Fu} << shift;
      if (!(b & 0x80)) return v;
    }
  }
  int64_t Signed() { return Unfolded(Number()); }
  uint8_t Byte() { return *at_++; }

  static int64_t Unfolded(uint64_t u) { return static_cast<int64_t>(u >> 1) ^ -static_cast<int64_t>(u & 1); }

 private:
  const uint8_t* at_;
  int64_t position_;
};

// The slot of a new (visible) record of type written at record; 0 for an
// address past what a slot holds.
uintptr_t SlotOf(const uint8_t* record, Type type);
inline const uint8_t* RecordOf(uintptr_t slot) {
  return reinterpret_cast<const uint8_t*>((slot & ((uintptr_t{1} << 51) - 1)) >> 2);
}
inline Type TypeOf(uintptr_t slot) { return static_cast<Type>(slot >> 51 & 63); }

int64_t Position(uintptr_t slot);
int32_t Kind(uintptr_t slot);
inline bool Has(uintptr_t slot, ts_packet_record::Flag flag) { return (slot & uintptr_t{flag} << 60) != 0; }
inline uintptr_t With(uintptr_t slot, ts_packet_record::Flag flag, bool on) {
  return on ? slot | uintptr_t{flag} << 60 : slot & ~(uintptr_t{flag} << 60);
}

// Bytes the element of the record in slot takes; at most kElementBytes.
size_t ElementBytes(uintptr_t slot);
// Bytes and alignment enough for the element of any record.
constexpr size_t kElementBytes = 256;
constexpr size_t kElementAlignment = 16;
// For the makers of each type: Element(args...) in memory of kElementBytes.
template <class Element, class... Args>
CSyntaxElement* Construct(void* memory, Args&&... args) {
  static_assert(sizeof(Element) <= kElementBytes && alignof(Element) <= kElementAlignment);
  return new (memory) Element(std::forward<Args>(args)...);
}
// Makes the record's element, flags included, in memory of kElementBytes.
CSyntaxElement* Make(uintptr_t slot, const Kept& kept, void* memory);
// The slot with the flags of element.
uintptr_t WithFlagsOf(uintptr_t slot, const CSyntaxElement& element);

// The element of a record for the length of one call (a description, a
// step of a whole-store pass): what the call changes in its flags goes back
// to the slot (Slot()).
class Visit {
 public:
  Visit(uintptr_t slot, const Kept& kept);
  Visit(const Visit&) = delete;
  Visit& operator=(const Visit&) = delete;
  ~Visit();

  CSyntaxElement& Element() { return *element_; }
  uintptr_t Slot() const { return WithFlagsOf(slot_, *element_); }

 private:
  alignas(kElementAlignment) unsigned char memory_[kElementBytes];
  uintptr_t slot_;
  CSyntaxElement* element_;
};

}  // namespace element_record
