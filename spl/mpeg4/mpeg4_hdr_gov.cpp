/*
 * Parses a GOV header into its time code and two flags, telling a cut header from a malformed one.
 */
#include "spl/mpeg4/mpeg4_hdr_gov.h"

#include "spl/bitstream_reader.h"
#include "spl/mpeg4/mpeg4_start_code.h"

namespace SPL_MPEG4 {

bool MPEG4HdrGOV::Parse(const uint8_t* data, uint32_t size) {
  Reset();
  *this = MPEG4HdrGOV();
  if (!IsStartCode(data, size, kGroupOfVopStartCode)) return false;
  SPL::BitstreamReader r(data + 4, size - 4);
  time_code_hours = static_cast<uint8_t>(r.ReadBits(5));
  time_code_minutes = static_cast<uint8_t>(r.ReadBits(6));
  const bool marker = r.ReadFlag();
  time_code_seconds = static_cast<uint8_t>(r.ReadBits(6));
  closed_gov = r.ReadFlag();
  broken_link = r.ReadFlag();
  // Tested before the marker: bits past the end read as zero, so a cut header would otherwise pass
  // for a bad marker.
  if (r.Overrun()) {
    truncated_ = true;
    return false;
  }
  valid_ = marker;
  return valid_;
}

}  // namespace SPL_MPEG4
