#pragma once
// A transport packet without an adaptation field, kept in the store's list
// as one word instead of an element: most packets of a capture are such,
// and a word is a quarter of what their element and its slot take. The word
// holds the packet's position, header bytes 1 to 3 and its view flags; it
// is odd, where an element's address is even, so a slot tells which it
// holds. The packet's element is made from the word when it is asked for.
//
//   bit 0: 1   bits 1-3: open, marked, visible   bits 4-19: header bytes 1-2
//   bits 20-27: header byte 3   bits 28-63: position (up to 64 GiB)

#include <cstddef>
#include <cstdint>

class CSyntaxElement;
class CTSPacketHdrElement;
namespace SPL_TS {
class TSPacketHdr;
}

namespace ts_packet_record {

inline bool IsRecord(uintptr_t slot) { return (slot & 1) != 0; }

// The record of the packet at position; 0 when the packet needs an element
// (an adaptation field, a packet of 192 or 204 bytes, a position past what
// a record holds).
uint64_t Pack(int64_t position, const SPL_TS::TSPacketHdr& h);

inline int64_t Position(uint64_t record) { return static_cast<int64_t>(record >> 28); }

enum Flag : uint64_t { kOpen = 2, kMarked = 4, kVisible = 8 };
inline bool Has(uint64_t record, Flag flag) { return (record & flag) != 0; }
inline uint64_t With(uint64_t record, Flag flag, bool on) { return on ? record | flag : record & ~uint64_t{flag}; }

// Bytes and alignment of the element a record is made into.
extern const size_t kElementBytes;
extern const size_t kElementAlignment;
// Makes the record's element, flags included, in memory of kElementBytes.
CSyntaxElement* Make(uint64_t record, void* memory);
// The record with the flags of its element.
uint64_t WithFlagsOf(uint64_t record, const CSyntaxElement& element);

// The element of a record for the length of one call (a description, a
// step of a whole-store pass): what the call changes in its flags goes back
// to the record.
class Visit {
 public:
  explicit Visit(uint64_t record);
  Visit(const Visit&) = delete;
  Visit& operator=(const Visit&) = delete;
  ~Visit();

  CSyntaxElement& Element() { return *element_; }
  uint64_t Record() const { return WithFlagsOf(record_, *element_); }

 private:
  alignas(16) unsigned char memory_[48];
  uint64_t record_;
  CSyntaxElement* element_;
};

}  // namespace ts_packet_record
