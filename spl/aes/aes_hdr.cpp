/*
 * Decodes the four header bytes into fields, rejects reserved codes, then derives bit rate, frame
 * length and duration by integer arithmetic. The order matters, because the derivations index
 * tables and divide by the sampling rate.
 */
#include "spl/aes/aes_hdr.h"

#include "spl/bitstream_reader.h"

namespace SPL_AES {

namespace {

int32_t BitrateKbps(int32_t version, int32_t layer, uint8_t index) {
  if (version == Version1) return kBitratesMpeg1[Layer1 - layer][index];
  return kBitratesLsf[layer == Layer1 ? 0 : 1][index];
}

}  // namespace

bool AESHdr::Parse(const uint8_t* data, uint32_t size) {
  Reset();
  if (!data || (size >= 1 && data[0] != 0xFF) || (size >= 2 && (data[1] & 0xE0) != 0xE0)) return false;
  SPL::BitstreamReader r(data, size);
  r.SkipBits(11);  // frame sync
  version = static_cast<int32_t>(r.ReadBits(2));
  layer = static_cast<int32_t>(r.ReadBits(2));
  protection_bit = static_cast<int32_t>(r.ReadBits(1));
  bitrate_index = static_cast<uint8_t>(r.ReadBits(4));
  sampling_frequency_index = static_cast<uint8_t>(r.ReadBits(2));
  padding_bit = static_cast<int32_t>(r.ReadBits(1));
  private_bit = static_cast<int32_t>(r.ReadBits(1));
  mode = static_cast<int32_t>(r.ReadBits(2));
  mode_extension = static_cast<uint8_t>(r.ReadBits(2));
  copyright = static_cast<int32_t>(r.ReadBits(1));
  original = static_cast<int32_t>(r.ReadBits(1));
  emphasis = static_cast<int32_t>(r.ReadBits(2));
  if (r.Overrun()) {
    truncated_ = true;
    return false;
  }
  // Reserved version 1 would yield a zero divisor below, and sampling index 3 would leave its
  // table row.
  if (version == VersionReserved || layer == LayerReserved || sampling_frequency_index > 2) return false;
  bitrate = BitrateKbps(version, layer, bitrate_index) * 1000;
  sampling_rate = kSamplingRates[version][sampling_frequency_index];
  // Catches both bitrate_index 0 and 15, whose entries are 0.
  if (bitrate == 0) return false;
  // Samples per frame: layer I 384; layer II 1152; layer III 1152 in MPEG-1
  // and 576 at the lower sampling frequencies of MPEG-2 and MPEG-2.5.
  const bool halfFrame = layer == Layer3 && version != Version1;
  const int32_t samples = layer == Layer1 ? 384 : halfFrame ? 576 : 1152;
  if (layer == Layer1) frame_length = (12 * bitrate / sampling_rate + padding_bit) * 4;
  else frame_length = (halfFrame ? 72 : 144) * bitrate / sampling_rate + padding_bit;
  duration = int64_t{samples} * 10'000'000 / sampling_rate;
  valid_ = true;
  return true;
}

bool AESHdr::Differs(const AESHdr& other) const {
  return !(valid_ && other.valid_ && copyright == other.copyright && original == other.original &&
           sampling_frequency_index == other.sampling_frequency_index && protection_bit == other.protection_bit &&
           layer == other.layer && bitrate == other.bitrate);
}

}  // namespace SPL_AES
