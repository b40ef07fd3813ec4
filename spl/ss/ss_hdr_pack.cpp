/*
 * Decodes an MPEG-1 pack header of fixed size; a start cut short is reported as truncated once its
 * fifth byte identifies it.
 */
#include "spl/ss/ss_hdr_pack.h"

#include "spl/bitstream_reader.h"
#include "spl/ps/ps_time_stamp.h"

namespace SPL_SS {

bool SSHdrPack::Parse(const uint8_t* data, uint32_t size, bool checkMarkers) {
  Reset();
  if (!data || size < 5 || !IsMPEG1Pack(data)) return false;
  if (size < kSize) {
    truncated_ = true;
    return false;
  }
  SPL::BitstreamReader r(data + 4, kSize - 4);
  r.SkipBits(4);  // '0010'
  const bool markers = SPL_PS::ReadTimeStamp(r, &SCR);
  r.SkipBits(1);  // marker_bit, not checked
  MuxRate = r.ReadBits(22);
  // SCR and MuxRate are filled even when this refuses the header.
  valid_ = markers || !checkMarkers;
  return valid_;
}

}  // namespace SPL_SS
