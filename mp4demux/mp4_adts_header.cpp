/*
 * Reads three fields from the front of an AAC configuration and packs them, with the frame's size,
 * into the 56 bits of an ADTS header, then copies the bytes out of the bit writer's buffer.
 */
#include "mp4demux/mp4_adts_header.h"

#include "mp4demux/boxes/mp4_base_stream.h"
#include "spl/h264/h264_bitstream_reader.h"

namespace mp4demux {

std::array<uint8_t, 7> BuildAdtsHeader(const uint8_t* config, uint32_t configSize, uint32_t frameSize) {
  SPL_H264::H264BitstreamReader reader;
  reader.Init(config, static_cast<int32_t>(configSize));
  const uint32_t objectType = config ? reader.ReadBits(5) : 0;
  const uint32_t frequencyIndex = config ? reader.ReadBits(4) : 0;
  const uint32_t channels = config ? reader.ReadBits(4) : 0;

  CMP4BaseStream s;
  s.Allocate(255);
  s.WriteBits(12, 0xFFF);  // syncword
  s.WriteBits(1, 0);       // ID: MPEG-4
  s.WriteBits(2, 0);       // layer
  s.WriteBits(1, 1);       // protection_absent
  s.WriteBits(2, (objectType - 1) & 3);
  s.WriteBits(4, frequencyIndex);
  s.WriteBits(1, 0);  // private_bit
  s.WriteBits(3, channels & 7);
  s.WriteBits(4, 0);  // original_copy, home, copyright_identification_bit and _start
  // The length counts the header itself: a 100-byte frame writes 107. Thirteen bits reach 8191, so
  // the field holds the true length for frames of up to 8184 bytes.
  s.WriteBits(13, (frameSize + 7) & 0x1FFF);
  s.WriteBits(11, 0x7FF);  // buffer fullness: variable rate
  s.WriteBits(2, 0);       // one raw data block
  s.FlushBits();
  std::array<uint8_t, 7> header{};
  const uint8_t* bytes = s.GetBuffer();
  for (std::size_t i = 0; i < header.size() && bytes; ++i) header[i] = bytes[i];
  return header;
}

}  // namespace mp4demux
