/*
 * Reads the long header that table sections share and gathers sections split over packets.
 * ParseHeader checks the lengths and copies the section before it sets valid_, so a derived table
 * can rely on them when it reads its body. The collector works apart from that: Begin drops what
 * was collected and hands over to Continue, which takes further payloads until the expected size
 * is reached.
 */
#include "spl/ts/ts_table.h"

#include <algorithm>

#include "spl/bitstream_reader.h"

namespace SPL_TS {

void TSTable::Reset() {
  BaseHeaderSimple::Reset();
  pointer_field = 0;
  table_id = 0;
  section_syntax_indicator = 0;
  section_length = 0;
  table_id_extension = 0;
  version_number = 0;
  current_next_indicator = 0;
  section_number = 0;
  last_section_number = 0;
  section_.clear();
}

bool TSTable::ParseHeader(const uint8_t* data, uint32_t size) {
  // The caller sets pointer_field before parsing, so it has to outlive the Reset.
  const uint8_t pointer = pointer_field;
  Reset();
  pointer_field = pointer;
  if (!data || size < kHeaderSize) {
    truncated_ = data != nullptr;
    return false;
  }
  SPL::BitstreamReader r(data, kHeaderSize);
  table_id = static_cast<uint8_t>(r.ReadBits(8));
  section_syntax_indicator = r.ReadBits(1);
  if (r.ReadBits(1) != 0) return false;
  r.SkipBits(2);
  section_length = static_cast<uint16_t>(r.ReadBits(12));
  table_id_extension = static_cast<uint16_t>(r.ReadBits(16));
  r.SkipBits(2);
  version_number = static_cast<uint8_t>(r.ReadBits(5));
  current_next_indicator = r.ReadBits(1);
  section_number = static_cast<uint8_t>(r.ReadBits(8));
  last_section_number = static_cast<uint8_t>(r.ReadBits(8));
  // section_length counts what follows it: 5 more header bytes and the CRC_32, so at least 9.
  // Derived tables subtract both sizes unchecked and would wrap below that.
  if (section_length < kHeaderSize - kShortHeaderSize + kCRCSize) return false;
  if (size < kShortHeaderSize + section_length) {
    truncated_ = true;
    return false;
  }
  section_.assign(data, data + kShortHeaderSize + section_length);
  valid_ = true;
  return true;
}

uint32_t TSSectionCollector::Begin(const uint8_t* data, uint32_t size, uint8_t pointerField) {
  Clear();
  active_ = true;
  pointerField_ = pointerField;
  return Continue(data, size);
}

uint32_t TSSectionCollector::Continue(const uint8_t* data, uint32_t size) {
  if (!active_ || IsComplete() || !data) return 0;
  uint32_t taken = 0;
  if (expected_ == 0) {
    // The short header first: it tells the section's length.
    const uint32_t n = std::min(size, TSTable::kShortHeaderSize - GetSize());
    bytes_.insert(bytes_.end(), data, data + n);
    taken = n;
    if (GetSize() < TSTable::kShortHeaderSize) return taken;
    // At least 3 even for a section_length of 0, so nonzero also means the length is known. Bytes
    // 02 B0 12 give 3 + 0x012 = 21.
    expected_ = SizeOf(bytes_.data());
    bytes_.reserve(expected_);
  }
  // Stops at the section's end, so the bytes after it stay with the caller.
  const uint32_t n = std::min(size - taken, expected_ - GetSize());
  bytes_.insert(bytes_.end(), data + taken, data + taken + n);
  return taken + n;
}

void TSSectionCollector::Clear() {
  bytes_.clear();
  expected_ = 0;
  pointerField_ = 0;
  active_ = false;
}

}  // namespace SPL_TS
