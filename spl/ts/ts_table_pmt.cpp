/*
 * Splits a PMT section into its program information and one entry per elementary stream, and sorts
 * the descriptors of a loop into known kinds. ParseTable walks the body with a pointer and a count
 * of the bytes left, checks each length against that count before copying, and sets valid_ last.
 * TSTablePMTDescriptors::Parse walks a descriptor loop in the same way and keeps the kinds that
 * Has looks up.
 */
#include "spl/ts/ts_table_pmt.h"

#include <algorithm>
#include <cstring>

namespace SPL_TS {

namespace {

constexpr uint32_t kFixedSize = 4;  // PCR_PID, program_info_length
constexpr uint32_t kEntrySize = 5;  // stream_type … ES_info_length
constexpr uint8_t kRegistrationTag = 0x05;
constexpr uint8_t kDVBSubtitlingTag = 0x59;
constexpr uint8_t kMPEG4AudioTag = 0x1C;
constexpr uint8_t kAC3DescriptorTag = 0x6A;

uint16_t Bits12(const uint8_t* p) { return static_cast<uint16_t>((p[0] & 0x0F) << 8 | p[1]); }
uint16_t Bits13(const uint8_t* p) { return static_cast<uint16_t>((p[0] & 0x1F) << 8 | p[1]); }

}  // namespace

// ParseHeader calls this override through the virtual Reset, so the program fields can only be
// filled in after it.
void TSTablePMT::Reset() {
  TSTable::Reset();
  program_number = 0;
  PCR_PID = 0;
  program_info_length = 0;
  program_info.clear();
  entries.clear();
}

bool TSTablePMT::ParseTable(const uint8_t* data, uint32_t size) {
  program_number = 0;
  PCR_PID = 0;
  program_info_length = 0;
  program_info.clear();
  entries.clear();
  if (!ParseHeader(data, size)) return false;
  valid_ = false;
  if (table_id != 2) return false;
  program_number = table_id_extension;
  // The bytes between the header and the CRC_32; ParseHeader made sure the
  // section has them.
  const uint8_t* p = data + kHeaderSize;
  // Cannot wrap, as ParseHeader demands at least 12 bytes. A section_length of 18 leaves 21 - 8 -
  // 4 = 9: the fixed part and one entry without descriptors.
  uint32_t n = kShortHeaderSize + section_length - kHeaderSize - kCRCSize;
  if (n < kFixedSize) return false;
  PCR_PID = Bits13(p);
  program_info_length = Bits12(p + 2);
  p += kFixedSize;
  n -= kFixedSize;
  if (program_info_length > n) return false;
  program_info.assign(p, p + program_info_length);
  p += program_info_length;
  n -= program_info_length;
  // Up to four bytes after the last entry are too few for one: spare bytes
  // some multiplexers leave, passed over.
  while (n >= kEntrySize) {
    Entry entry;
    entry.stream_type = p[0];
    entry.elementary_PID = Bits13(p + 1);
    entry.ES_info_length = Bits12(p + 3);
    p += kEntrySize;
    n -= kEntrySize;
    // Entries read before this one stay in the list, but valid_ is false.
    if (entry.ES_info_length > n) return false;
    entry.descriptors.assign(p, p + entry.ES_info_length);
    p += entry.ES_info_length;
    n -= entry.ES_info_length;
    entries.push_back(std::move(entry));
  }
  valid_ = true;
  return true;
}

bool TSTablePMTDescriptors::Parse(const uint8_t* data, uint32_t size) {
  kinds.clear();
  // An empty vector may give a null pointer, so null with size 0 counts as an empty loop.
  if (!data) return size == 0;
  while (size != 0) {
    if (size < 2) return false;
    const uint8_t tag = data[0];
    const uint32_t length = data[1];
    // length leaves out the tag and length bytes themselves, hence the 2.
    if (size < length + 2) return false;
    if (tag == kDVBSubtitlingTag) kinds.push_back(PMTDescriptor_DVBSubtitling);
    if (tag == kMPEG4AudioTag) kinds.push_back(PMTDescriptor_MPEG4Audio);
    if (tag == kAC3DescriptorTag) kinds.push_back(PMTDescriptor_AC3Descriptor);
    if (tag == kRegistrationTag) {
      // format_identifier, then additional_identification_info if any.
      if (length < 4) return false;
      const uint8_t* id = data + 2;
      // Compared as four raw bytes, with no terminator; an identifier not listed here adds no kind
      // and is no error.
      if (std::memcmp(id, "AC-3", 4) == 0) kinds.push_back(PMTDescriptor_AC3);
      else if (std::memcmp(id, "DTS1", 4) == 0 || std::memcmp(id, "DTS2", 4) == 0 || std::memcmp(id, "DTS3", 4) == 0)
        kinds.push_back(PMTDescriptor_DTS);
      else if (std::memcmp(id, "BSSD", 4) == 0)
        kinds.push_back(PMTDescriptor_BSSD);
      else if (std::memcmp(id, "VC-1", 4) == 0)
        kinds.push_back(PMTDescriptor_VC1);
    }
    // A registration of length 4 moves on by 6. Even an empty descriptor moves on by 2, so the
    // loop ends.
    data += length + 2;
    size -= length + 2;
  }
  return true;
}

bool TSTablePMTDescriptors::Has(E_PMTDescriptorKind kind) const {
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

}  // namespace SPL_TS
