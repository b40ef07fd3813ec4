/*
 * Reads a system header in one pass: length, fixed fields, then three-byte stream entries until a
 * 0 bit or the header's end stops the loop. Nothing past the length is read before the whole
 * header is present.
 */
#include "spl/ps/ps_sys_pack_header.h"

#include "spl/bitstream_reader.h"

namespace SPL_PS {

namespace {
constexpr uint32_t kFixedSize = 12;   // start code to the reserved bits
constexpr uint32_t kEntryBits = 24;   // stream_id, '11', P-STD bound scale and size
}  // namespace

bool PSSysPackHeader::Parse(const uint8_t* data, uint32_t size, bool checkMarkers) {
  if (!data || size < 4 || data[0] != 0 || data[1] != 0 || data[2] != 1 || data[3] != 0xBB) {
    Reset();
    return false;
  }
  // The entry loop appends at stream_count, so a reused object has to start from 0.
  stream_count = 0;
  read_size = 0;
  Reset();
  if (size < 6) {
    truncated_ = true;
    return false;
  }
  header_length = static_cast<uint16_t>(data[4] << 8 | data[5]);
  const uint32_t total = header_length + 6u;
  // A header_length below 6 fails without truncated_, as more data would not mend it.
  if (total < kFixedSize) return false;
  if (size < total) {
    truncated_ = true;
    return false;
  }
  // The reader ends with the header, so the stream loop cannot leave it.
  SPL::BitstreamReader r(data + 6, total - 6);
  bool ok = r.ReadFlag();
  rate_bound = r.ReadBits(22);
  // At most 4194303 * 400 = 1677721200, which fits 32 bits.
  rate_bound_bps = rate_bound * 400;
  ok &= r.ReadFlag();
  audio_bound = static_cast<uint8_t>(r.ReadBits(6));
  fixed_flag = r.ReadBits(1);
  CSPS_flag = r.ReadBits(1);
  system_audio_lock_flag = r.ReadBits(1);
  system_video_lock_flag = r.ReadBits(1);
  ok &= r.ReadFlag();
  video_bound = static_cast<uint8_t>(r.ReadBits(5));
  packet_rate_restriction_flag = static_cast<uint8_t>(r.ReadBits(1));
  r.SkipBits(7);
  if (!ok && checkMarkers) return false;
  uint32_t entries = 0;
  while (r.GetBitsLeft() >= kEntryBits && r.PeekBits(1) == 1) {
    const uint16_t id = static_cast<uint16_t>(r.ReadBits(8));
    if (r.ReadBits(2) != 3) return false;
    r.SkipBits(14);  // P-STD_buffer_bound_scale, P-STD_buffer_size_bound
    if (stream_count < kMaxStreams) stream_ids[stream_count++] = id;
    ++entries;
  }
  // Entries beyond kMaxStreams count too: 33 entries give 12 + 33 * 3 = 111 bytes.
  read_size = kFixedSize + entries * (kEntryBits / 8);
  valid_ = true;
  return true;
}

}  // namespace SPL_PS
