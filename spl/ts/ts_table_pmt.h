#pragma once
// TS_program_map_section (ISO/IEC 13818-1 2.4.4.8), and the descriptor kinds
// of an elementary stream's descriptor loop that tell what a private
// stream_type carries.

#include <cstdint>
#include <vector>

#include "spl/ts/ts_table.h"

namespace SPL_TS {

class TSTablePMT : public TSTable {
 public:
  struct Entry {
    uint8_t stream_type = 0;
    uint16_t elementary_PID = 0;
    uint16_t ES_info_length = 0;
    std::vector<uint8_t> descriptors;  // ES_info_length bytes
  };

  // Also empties the entries and the program information.
  void Reset() override;
  // Valid with table_id 2 when the program information and every entry
  // with its descriptors lie inside the section. The CRC_32 is not checked.
  bool ParseTable(const uint8_t* data, uint32_t size) override;

  uint16_t program_number = 0;  // table_id_extension
  uint16_t PCR_PID = 0;
  uint16_t program_info_length = 0;
  std::vector<uint8_t> program_info;
  std::vector<Entry> entries;  // in section order
};

// Descriptors of an entry's loop that name its format.
enum E_PMTDescriptorKind : int32_t {
  PMTDescriptor_AC3 = 0,             // registration descriptor "AC-3"
  PMTDescriptor_DTS = 1,             // registration "DTS1", "DTS2" or "DTS3"
  PMTDescriptor_BSSD = 2,            // registration "BSSD": SMPTE 302M AES3 audio
  PMTDescriptor_DVBSubtitling = 3,   // DVB subtitling descriptor (tag 0x59)
  PMTDescriptor_VC1 = 4,             // registration "VC-1"
  PMTDescriptor_MPEG4Audio = 5,      // MPEG-4 audio descriptor (tag 0x1C)
  PMTDescriptor_AC3Descriptor = 6,   // DVB AC-3 descriptor (tag 0x6A)
};

class TSTablePMTDescriptors {
 public:
  // Walks a descriptor loop. False when a descriptor runs past the loop or
  // a registration descriptor has no room for its format_identifier; the
  // kinds found before stay.
  bool Parse(const uint8_t* data, uint32_t size);
  bool Has(E_PMTDescriptorKind kind) const;

  std::vector<E_PMTDescriptorKind> kinds;  // in the order found
};

}  // namespace SPL_TS
