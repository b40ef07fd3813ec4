/*
 * Packs a record's address, type and flags into one slot, and makes the element again from the
 * record when it is needed. Kind and ElementBytes need only the type held in the slot, while
 * Position and Make also read the record. What differs between types is looked up in one table of
 * functions. The flags live in the slot, so Make sets them on the new element and WithFlagsOf
 * carries them back.
 */
#include "analyser/model/element_record.h"

#include "analyser/model/element_kind.h"
#include "analyser/model/h264_unit_record.h"
#include "analyser/model/header_records.h"
#include "analyser/model/syntax_element.h"

namespace element_record {

namespace {

constexpr int kTypeShift = 51;
// SlotOf moves the address up two bits, so it must stay below 2^49 to end beneath the type at bit
// 51.
constexpr uintptr_t kAddressLimit = uintptr_t{1} << (kTypeShift - 2);

// A position as the record's first number: folded, then moved up two so
// that the tables' position (none: the largest) takes one byte.
constexpr uint64_t kPositionShift = 2;

struct TypeRow {
  int32_t kind;
  // Makes the element from what follows the position.
  CSyntaxElement* (*make)(Type type, Reader& r, const Kept& kept, void* memory);
  // Bytes the element takes.
  size_t (*bytes)(Type type);
};

// The type is the index, so the rows must stand in the order of the Type values. A type out of
// range gets row 0, whose functions are null: its kind may be read, but make and bytes must not be
// called.
const TypeRow& RowOf(Type type) {
  static constexpr TypeRow kRows[kTypeEnd] = {
      {kKindNone, nullptr, nullptr},
      {kKindH264Slice, h264_unit_record::Make, h264_unit_record::ElementBytes},
      {kKindH264SEI, h264_unit_record::Make, h264_unit_record::ElementBytes},
      {kKindH264AccessUD, h264_unit_record::Make, h264_unit_record::ElementBytes},
      {kKindH264Filler, h264_unit_record::Make, h264_unit_record::ElementBytes},
      {kKindH264SeqParSet, h264_unit_record::Make, h264_unit_record::ElementBytes},
      {kKindH264PictParSet, h264_unit_record::Make, h264_unit_record::ElementBytes},
      {kKindTSPacket, header_records::Make, header_records::ElementBytes},
      {kKindTSTablePAT, header_records::Make, header_records::ElementBytes},
      {kKindTSTablePMT, header_records::Make, header_records::ElementBytes},
      {kKindPSPesPacket, header_records::Make, header_records::ElementBytes},
      {kKindAACFrame, header_records::Make, header_records::ElementBytes},
      {kKindAC3Frame, header_records::Make, header_records::ElementBytes},
      {kKindVESPictureHdr, header_records::Make, header_records::ElementBytes},
      {kKindVESPictureCodingExt, header_records::Make, header_records::ElementBytes},
      {kKindVESSeqHdr, header_records::Make, header_records::ElementBytes},
      {kKindVESSeqExt, header_records::Make, header_records::ElementBytes},
      {kKindVESGop, header_records::Make, header_records::ElementBytes},
  };
  return kRows[type < kTypeEnd ? type : 0];
}

}  // namespace

// The sum is unsigned and may wrap: a folded 2^64 - 1 becomes 1, and the subtraction in Reader
// wraps it back.
Packed::Packed(Type type, int64_t position) : type_(type) { Number(Folded(position) + kPositionShift); }

Reader::Reader(const uint8_t* record) : at_(record), position_(0) { position_ = Unfolded(Number() - kPositionShift); }

uintptr_t SlotOf(const uint8_t* record, Type type) {
  const auto address = reinterpret_cast<uintptr_t>(record);
  // 0 tells the caller that no slot could be made. It cannot be mistaken for a slot, since those
  // have bit 1 set.
  if (address >= kAddressLimit || type == 0 || type >= kTypeEnd) return 0;
  // Address 0x1000 gives 0x4002 in the low bits. A new slot starts out visible.
  return address << 2 | 2 | uintptr_t{type} << kTypeShift | uintptr_t{ts_packet_record::kVisible} << 60;
}

int64_t Position(uintptr_t slot) { return Reader(RecordOf(slot)).GetPosition(); }

int32_t Kind(uintptr_t slot) { return RowOf(TypeOf(slot)).kind; }

size_t ElementBytes(uintptr_t slot) {
  const Type type = TypeOf(slot);
  return RowOf(type).bytes(type);
}

// memory must have room for ElementBytes(slot) bytes.
CSyntaxElement* Make(uintptr_t slot, const Kept& kept, void* memory) {
  Reader r(RecordOf(slot));
  const Type type = TypeOf(slot);
  CSyntaxElement* element = RowOf(type).make(type, r, kept, memory);
  element->SetOpen(element_record::Has(slot, ts_packet_record::kOpen));
  element->SetMarked(element_record::Has(slot, ts_packet_record::kMarked));
  element->SetVisible(element_record::Has(slot, ts_packet_record::kVisible));
  return element;
}

uintptr_t WithFlagsOf(uintptr_t slot, const CSyntaxElement& element) {
  slot = element_record::With(slot, ts_packet_record::kOpen, element.IsOpen());
  slot = element_record::With(slot, ts_packet_record::kMarked, element.IsMarked());
  return element_record::With(slot, ts_packet_record::kVisible, element.IsVisible());
}

Visit::Visit(uintptr_t slot, const Kept& kept) : slot_(slot), element_(Make(slot, kept, memory_)) {}

// The element was built in the visit's own memory_, so it is destroyed here but not freed.
Visit::~Visit() { element_->~CSyntaxElement(); }

}  // namespace element_record
