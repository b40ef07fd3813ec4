/*
 * Reads the SL packet of one section and folds its object descriptors into ods_, which outlives
 * the section. OnOD merges by ObjectDescriptorID, and the Find methods search in order of first
 * arrival. A newly added entry can move the vector's storage, so pointers they returned must not
 * be kept across a parse.
 */
#include "spl/ts/ts_section_14496.h"

#include <algorithm>

namespace SPL_TS {

bool TSSection14496::ParseSection(const uint8_t* data, uint32_t size, const SPL_MPEG4::MPEG4DescriptorSLConfig& sl) {
  if (!ParseHeader(data, size)) return false;
  valid_ = false;
  if (table_id != kTableId) return false;
  // The SL packet: from the end of the header to the CRC_32.
  const uint8_t* p = data + kHeaderSize;
  const int32_t n = static_cast<int32_t>(kShortHeaderSize + section_length - kHeaderSize - kCRCSize);
  if (!syncLayer_.ParseInContext(p, n, sl)) return false;
  const int32_t at = syncLayer_.headerLength;
  // Two bytes must remain for tag and length. With n 20 and at 3, a length byte of 40 is cut to
  // 15.
  if (n - at >= 2 && p[at] == kObjectDescriptorUpdateTag)
    ParseDescriptors(p + at + 2, std::min<int32_t>(p[at + 1], n - at - 2));
  valid_ = true;
  return true;
}

const SPL_MPEG4::MPEG4DescriptorOD* TSSection14496::FindOD(int32_t id) const {
  for (const auto& od : ods_)
    if (od.ObjectDescriptorID == id) return &od;
  return nullptr;
}

const SPL_MPEG4::MPEG4DescriptorES* TSSection14496::FindES(uint16_t esId) const {
  for (const auto& od : ods_)
    if (const SPL_MPEG4::MPEG4DescriptorES* es = od.FindES(esId)) return es;
  return nullptr;
}

void TSSection14496::OnOD(SPL_MPEG4::MPEG4DescriptorOD* od) {
  for (auto& kept : ods_) {
    if (kept.ObjectDescriptorID != od->ObjectDescriptorID) continue;
    kept.Merge(*od);
    return;
  }
  // ObjectDescriptorIDs have 10 bits: the list stays within 1024 entries.
  ods_.push_back(*od);
}

}  // namespace SPL_TS
