/*
 * Reads the program list of a PAT section and accepts it only once table_id, CRC_32 and entry
 * count hold.
 */
#include "spl/ts/ts_table_pat.h"

#include "spl/ts/ts_crc32.h"

namespace SPL_TS {

namespace {
constexpr uint32_t kEntrySize = 4;
}

void TSTablePAT::Reset() {
  TSTable::Reset();
  programs.clear();
}

bool TSTablePAT::ParseTable(const uint8_t* data, uint32_t size) {
  programs.clear();
  if (!ParseHeader(data, size)) return false;
  // ParseHeader has set it; the checks below must pass before it holds again.
  valid_ = false;
  if (table_id != 0) return false;
  const uint32_t bytes = kShortHeaderSize + section_length;
  if (!CheckCRC32(data, bytes)) return false;
  // A section_length of 17 gives (20 - 8 - 4) / 4 = 2 programs; a remainder under 4 bytes is
  // ignored.
  const uint32_t entries = (bytes - kHeaderSize - kCRCSize) / kEntrySize;
  if (entries == 0) return false;
  for (uint32_t i = 0; i < entries; ++i) {
    const uint8_t* p = data + kHeaderSize + i * kEntrySize;
    programs.push_back({static_cast<uint16_t>(p[0] << 8 | p[1]), static_cast<uint16_t>((p[2] & 0x1F) << 8 | p[3])});
  }
  valid_ = true;
  return true;
}

}  // namespace SPL_TS
