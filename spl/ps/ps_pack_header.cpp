#include "spl/ps/ps_pack_header.h"

#include "spl/bitstream_reader.h"
#include "spl/ps/ps_time_stamp.h"

namespace SPL_PS {

namespace {
constexpr uint32_t kPackHeaderSize = 14;  // through pack_stuffing_length
}

bool PSPackHeader::Parse(const uint8_t* data, uint32_t size) {
  Reset();
  if (!data || size < 5 || !IsMPEG2Pack(data)) return false;
  if (size < kPackHeaderSize) {
    truncated_ = true;
    return false;
  }
  SPL::BitstreamReader r(data + 4, kPackHeaderSize - 4);
  r.SkipBits(2);  // '01'
  bool markers = ReadTimeStamp(r, &SCR);
  SCR_extension = static_cast<uint16_t>(r.ReadBits(9));
  markers &= r.ReadFlag();
  MuxRate = r.ReadBits(22);
  markers &= r.ReadFlag();
  markers &= r.ReadFlag();
  valid_ = markers;
  return valid_;
}

}  // namespace SPL_PS
