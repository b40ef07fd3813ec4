/*
 * Reads the fixed fields of a decoder configuration, then the decoder-specific information after
 * them, whose format depends on the object and stream types just read.
 */
#include "spl/mpeg4sys/mpeg4_descriptor_decoder_config.h"

#include "spl/bitstream_reader.h"

namespace SPL_MPEG4 {

namespace {
constexpr int32_t kFixedEnd = 15;  // tag, size byte and 13 bytes of fields
}

bool MPEG4DescriptorDecoderConfig::Parse(const uint8_t* data, int32_t size, int32_t* used) {
  Reset();
  if (!data || size < 4 || data[0] != MPEG4Tag_DecoderConfig) return false;
  const int32_t length = DescriptorLength(data, size);
  *used = length;
  if (length < kFixedEnd) return false;
  // The reads below take 104 bits, exactly these 13 bytes, so they need no overrun check.
  SPL::BitstreamReader r(data + 2, kFixedEnd - 2);
  objectTypeIndication = static_cast<uint8_t>(r.ReadBits(8));
  streamType = static_cast<uint8_t>(r.ReadBits(6));
  upStream = r.ReadBits(1);
  r.SkipBits(1);
  bufferSizeDB = r.ReadBits(24);
  maxBitrate = r.ReadBits(32);
  avgBitrate = r.ReadBits(32);
  int32_t dsiUsed = 0;
  // The result is not looked at: this descriptor counts as parsed even when the inner one does
  // not.
  if (length > kFixedEnd)
    decoderSpecificInfo.Parse(data + kFixedEnd, length - kFixedEnd, &dsiUsed, objectTypeIndication, streamType);
  parsed = true;
  return true;
}

}  // namespace SPL_MPEG4
