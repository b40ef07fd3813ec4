/*
 * Reads the entry-point elements in stream order into the header's fields, after clearing what an
 * earlier parse left. The sequence layer passed in decides whether fullness bytes follow and how
 * many. Overrun is tested once, after the last read, so a failed parse can leave fields filled
 * while the header stays not valid.
 */
#include "spl/vc1/vc1_hdr_entry_point.h"

#include "spl/vc1/vc1_bit_reader.h"
#include "spl/vc1/vc1_start_code.h"

namespace SPL_VC1 {

bool VC1HdrEntryPoint::Parse(const uint8_t* data, uint32_t size) {
  (void)data, (void)size;
  Reset();
  *this = VC1HdrEntryPoint();
  return false;
}

bool VC1HdrEntryPoint::ParseInContext(const uint8_t* data, uint32_t size, const VC1HdrSequenceLayer& seq) {
  Reset();
  *this = VC1HdrEntryPoint();
  if (!IsStartCode(data, size, kEntryPointStartCode) || !seq.IsValid()) return false;
  VC1BitReader r(data + 4, size - 4);
  broken_link = r.ReadFlag();
  closed_entry = r.ReadFlag();
  panscan_flag = r.ReadFlag();
  refdist_flag = r.ReadFlag();
  loopfilter = r.ReadFlag();
  fastuvmc = r.ReadFlag();
  extended_mv = r.ReadFlag();
  dquant = static_cast<uint8_t>(r.ReadBits(2));
  vstransform = r.ReadFlag();
  overlap = r.ReadFlag();
  quantizer = static_cast<uint8_t>(r.ReadBits(2));
  if (seq.hrd_param_flag) {
    // The count comes from a 5-bit element, so at most 31 of the 32 entries are written.
    for (uint32_t i = 0; i < seq.hrd_num_leaky_buckets; ++i) hrd_fullness[i] = static_cast<uint8_t>(r.ReadBits(8));
  }
  coded_size_flag = r.ReadFlag();
  if (coded_size_flag) {
    coded_width = static_cast<uint16_t>(r.ReadBits(12));
    coded_height = static_cast<uint16_t>(r.ReadBits(12));
  }
  // Stays 0 without extended_mv, so the picture reader can test extended_dmv alone.
  if (extended_mv) extended_dmv = r.ReadFlag();
  range_mapy_flag = r.ReadFlag();
  if (range_mapy_flag) range_mapy = static_cast<uint8_t>(r.ReadBits(3));
  range_mapuv_flag = r.ReadFlag();
  if (range_mapuv_flag) range_mapuv = static_cast<uint8_t>(r.ReadBits(3));
  if (r.Overrun()) {
    truncated_ = true;
    return false;
  }
  valid_ = true;
  return true;
}

}  // namespace SPL_VC1
