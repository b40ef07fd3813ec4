#pragma once
// An H.264 unit (slice, SEI, access unit delimiter, filler, parameter set)
// kept in the store as a few bytes in its arena instead of an element: an
// elementary stream is mostly slices, and an element with its slot takes
// 80 bytes where a record with its slot takes about 25. The record holds
// the unit's position and the values its description reads, as variable-length numbers (most are small or zero); the sets a
// unit was read with are named by where the store keeps them
// (CElementStore::Keep). The unit's element is made from the record when it
// is asked for.
//
// The store's slot holds the record's address shifted up two bits, with
// bit 1 set and bit 0 clear (an element's address ends in three zero bits
// and a packet record, ts_packet_record.h, in a set bit 0), and in its top
// bits the unit and the view flags, so that the record itself is only the
// unit's position and values:
//
//   bits 0-1: 2   bits 2-57: address   bits 58-60: the unit
//   bits 61-63: open, marked, visible

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "analyser/model/ts_packet_record.h"

class CSyntaxElement;
struct CH264SeiFields;
struct CH264SliceFields;

namespace h264_unit_record {

inline bool IsRecord(uintptr_t slot) { return (slot & 3) == 2; }

// What the store keeps for records to name (CElementStore::Keep), by index.
using Kept = std::vector<std::shared_ptr<const void>>;

enum Unit : uint8_t { kSlice = 1, kSei, kAccessUD, kFiller, kSeqParSet, kPictParSet };

// A record being written: the unit and the bytes the store copies into its
// arena.
class Packed {
 public:
  Unit GetUnit() const { return unit_; }
  const uint8_t* Bytes() const { return bytes_; }
  size_t Size() const { return size_; }

  // The longest record: a slice with every value at its widest.
  static constexpr size_t kMaxBytes = 272;

 private:
  friend class Writer;
  Unit unit_ = kFiller;
  uint8_t bytes_[kMaxBytes];
  size_t size_ = 0;
};

// The records of the units at position.
// kept: the index the store gave the sets (Keep); -1 for a slice read
// without them.
Packed Slice(int64_t position, const CH264SliceFields& fields, int64_t kept, int64_t pictureCount);
// False for a unit whose buffering period the record cannot hold: that
// one is stored as its element.
bool CanPack(const CH264SeiFields& fields);
Packed Sei(int64_t position, const CH264SeiFields& fields);
Packed AccessUD(int64_t position, uint8_t primaryPicType);
Packed Filler(int64_t position);
Packed SeqParSet(int64_t position, int64_t kept);
Packed PictParSet(int64_t position, int64_t kept);

// The slot of a new (visible) record of unit written at record; 0 for an
// address past what a slot holds.
uintptr_t SlotOf(const uint8_t* record, Unit unit);
inline const uint8_t* RecordOf(uintptr_t slot) {
  return reinterpret_cast<const uint8_t*>((slot & ((uintptr_t{1} << 58) - 1)) >> 2);
}

int64_t Position(uintptr_t slot);
int32_t Kind(uintptr_t slot);
inline bool Has(uintptr_t slot, ts_packet_record::Flag flag) { return (slot & uintptr_t{flag} << 60) != 0; }
inline uintptr_t With(uintptr_t slot, ts_packet_record::Flag flag, bool on) {
  return on ? slot | uintptr_t{flag} << 60 : slot & ~(uintptr_t{flag} << 60);
}

// Bytes and alignment of the largest element a record is made into.
extern const size_t kElementBytes;
extern const size_t kElementAlignment;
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
  static constexpr size_t kRoom = 80;
  alignas(16) unsigned char memory_[kRoom];
  uintptr_t slot_;
  CSyntaxElement* element_;
};

}  // namespace h264_unit_record
