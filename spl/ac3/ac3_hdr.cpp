/*
 * Reads the header fields in bit order, then checks the codes that index the tables before
 * deriving rate, size, duration and channel count from them.
 */
#include "spl/ac3/ac3_hdr.h"

#include "spl/bitstream_reader.h"

namespace SPL_AC3 {

bool AC3Hdr::Parse(const uint8_t* data, uint32_t size) {
  Reset();
  // Only bytes that are present are tested, so a lone 0x0B goes on to end as truncated, not as a
  // wrong sync word.
  if (!data || (size >= 1 && data[0] != 0x0B) || (size >= 2 && data[1] != 0x77)) return false;
  SPL::BitstreamReader r(data, size);
  r.SkipBits(16);  // syncword
  syncword_found = size >= 2 ? 1 : 0;
  crc1 = static_cast<uint16_t>(r.ReadBits(16));
  fscod = static_cast<uint8_t>(r.ReadBits(2));
  frmsizecod = static_cast<uint8_t>(r.ReadBits(6));
  bsid = static_cast<uint8_t>(r.ReadBits(5));
  bsmod = static_cast<uint8_t>(r.ReadBits(3));
  acmod = static_cast<uint8_t>(r.ReadBits(3));
  if ((acmod & 1) && acmod != 1) cmixlev = static_cast<uint8_t>(r.ReadBits(2));
  if (acmod & 4) surmixlev = static_cast<uint8_t>(r.ReadBits(2));
  if (acmod == 2) dsurmod = static_cast<uint8_t>(r.ReadBits(2));
  lfeon = static_cast<int32_t>(r.ReadBits(1));
  dialnorm = static_cast<uint8_t>(r.ReadBits(5));
  compre = static_cast<int32_t>(r.ReadBits(1));
  if (compre) compr = static_cast<uint8_t>(r.ReadBits(8));
  langcode = static_cast<int32_t>(r.ReadBits(1));
  if (langcode) langcod = static_cast<uint8_t>(r.ReadBits(8));
  if (r.Overrun()) {
    truncated_ = true;
    return false;
  }
  // Must precede the lookups, whose tables have 3 and 38 entries.
  if (fscod >= 3 || frmsizecod >= 38 || bsid > kMaxBsid) return false;
  sampling_rate = kSamplingRates[fscod];
  // fscod 0 with frmsizecod 20 gives 384 words, so 768 bytes.
  frame_size = static_cast<uint16_t>(2 * kFrameWords[fscod][frmsizecod]);
  bitrate = int32_t{kBitrates[frmsizecod]} * 1000;
  // 1536 samples times 10,000,000 units per second; 48000 Hz gives 320000, or 32 ms.
  duration = int64_t{15'360'000'000} / sampling_rate;
  channels = static_cast<uint8_t>(kChannels[acmod] + lfeon);
  valid_ = true;
  return true;
}

bool AC3Hdr::Differs(const AC3Hdr& other) const {
  return !(valid_ && other.valid_ && sampling_rate == other.sampling_rate && bitrate == other.bitrate);
}

}  // namespace SPL_AC3
