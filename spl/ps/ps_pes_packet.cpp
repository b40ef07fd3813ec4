#include "spl/ps/ps_pes_packet.h"

#include "spl/ps/ps_time_stamp.h"
#include "spl/stream_id.h"

namespace SPL_PS {

namespace {

constexpr uint32_t kFixedHeaderSize = 9;  // through PES_header_data_length
constexpr uint32_t kShortHeaderSize = 6;  // streams without header fields

uint8_t StreamKindOf(uint8_t id) {
  if (SPL::IsAudioStream(id)) return PesKind_Audio;
  if (SPL::IsVideoStream(id)) return PesKind_Video;
  if (SPL::IsPrivateStream1(id)) return PesKind_Private1;
  if (SPL::IsPrivateStream2(id)) return PesKind_Private2;
  if (SPL::IsPaddingStream(id)) return PesKind_Padding;
  return PesKind_Other;
}

}  // namespace

void PSPesPacket::Reset() {
  const uint8_t kind = stream_kind;
  const int64_t pts = PTS;
  const int64_t dts = DTS;
  *this = PSPesPacket();
  stream_kind = kind;
  PTS = pts;
  DTS = dts;
}

// Flattened: the optional fields are read in line, once per packet.
[[gnu::flatten]] bool PSPesPacket::Parse(const uint8_t* data, uint32_t size, bool strict, bool checkFields) {
  // The usual header, with its fields after PES_packet_length, has each
  // field written once below; the others are reset first and end before
  // the flags.
  if (!data || size < kFixedHeaderSize || !IsPESStartCode(data) || !HasHeaderFields(data[3]) ||
      (strict && data[6] >> 6 != 2)) {
    PSPesPacket::Reset();
    if (!data || size < 4 || !IsPESStartCode(data)) return false;
    if (size < kShortHeaderSize) {
      truncated_ = true;
      return false;
    }
    stream_id = data[3];
    packet_length = static_cast<uint16_t>(data[4] << 8 | data[5]);
    stream_kind = StreamKindOf(stream_id);
    if (!HasHeaderFields(stream_id)) {
      header_size = kShortHeaderSize;
      if (SPL::IsPaddingStream(stream_id)) return true;
      if (SPL::IsPrivateStream2(stream_id)) {
        if (size > kShortHeaderSize) sub_stream_id = data[6];
        else subStreamIdMissing_ = packet_length != 0;
      }
      valid_ = true;
      return true;
    }
    // Cut before its flags, or refused by them (an MPEG-1 packet).
    truncated_ = size < kFixedHeaderSize;
    return false;
  }

  valid_ = false;
  truncated_ = false;
  stream_id = data[3];
  packet_length = static_cast<uint16_t>(data[4] << 8 | data[5]);
  stream_kind = StreamKindOf(stream_id);
  // The two flag bytes and the header data length, read once per packet.
  const uint32_t flags1 = data[6];
  const uint32_t flags2 = data[7];
  PES_scrambling_control = static_cast<uint8_t>(flags1 >> 4 & 3);
  PES_priority = flags1 >> 3 & 1;
  data_alignment_indicator = flags1 >> 2 & 1;
  copyright = flags1 >> 1 & 1;
  original_or_copy = flags1 & 1;
  PTS_DTS_flags = static_cast<uint8_t>(flags2 >> 6);
  ESCR_flag = flags2 >> 5 & 1;
  ES_rate_flag = flags2 >> 4 & 1;
  DSM_trick_mode_flag = flags2 >> 3 & 1;
  additional_copy_info_flag = flags2 >> 2 & 1;
  PES_CRC_flag = flags2 >> 1 & 1;
  PES_extension_flag = flags2 & 1;
  PES_header_data_length = data[8];
  header_size = kFixedHeaderSize + PES_header_data_length;
  // PTS and DTS keep their last values.
  has_PTS = 0;
  has_DTS = 0;
  sub_stream_id = 0;
  subStreamIdMissing_ = false;

  // A header longer than its own packet is damage, not a cut: refused, or
  // read as far as the packet goes (which then has no payload).
  if (packet_length != 0 && header_size > GetPacketSize()) {
    if (checkFields || GetPacketSize() < kFixedHeaderSize) return false;
    header_size = GetPacketSize();
  }
  if (size < header_size) {
    truncated_ = true;
    return false;
  }
  if (!ParseOptionalFields(data + kFixedHeaderSize, header_size - kFixedHeaderSize, checkFields)) return false;

  if (SPL::IsPrivateStream1(stream_id)) {
    if (header_size < size) sub_stream_id = data[header_size];
    else subStreamIdMissing_ = packet_length == 0 || GetPacketSize() > header_size;
  }
  valid_ = true;
  return true;
}

// The fields the flags announce, from the header's bytes after the fixed
// header. Each is a whole number of bytes, so they are found by their
// offsets, and they must fit in those bytes; unchecked, a field that does
// not fit is not read, and markers only decide whether the time stamps
// count.
bool PSPesPacket::ParseOptionalFields(const uint8_t* fields, uint32_t size, bool checkFields) {
  const uint32_t stamps = PTS_DTS_flags == 2 ? 5 : PTS_DTS_flags == 3 ? 10 : 0;
  const uint32_t copyInfoAt = stamps + (ESCR_flag ? 6 : 0) + (ES_rate_flag ? 3 : 0) + (DSM_trick_mode_flag ? 1 : 0);
  if (checkFields && copyInfoAt + (additional_copy_info_flag ? 1 : 0) > size) return false;
  int64_t pts = 0;
  int64_t dts = 0;
  bool ptsSound = PTS_DTS_flags < 2 || size >= 5;
  bool dtsSound = PTS_DTS_flags < 3 || size >= 10;
  uint32_t prefix = 0;
  if (PTS_DTS_flags == 2 && ptsSound) {
    ptsSound = DecodeTimeStamp(fields, &pts, &prefix);
    ptsSound &= prefix == 2;
  } else if (PTS_DTS_flags == 3) {
    // The PTS prefix '0011' is not checked: some muxers write 0001 or 0000 there.
    if (ptsSound) ptsSound = DecodeTimeStamp(fields, &pts, &prefix);
    if (dtsSound) dtsSound = DecodeTimeStamp(fields + 5, &dts, &prefix) && prefix == 1;
  }
  if (checkFields && !(ptsSound && dtsSound)) return false;
  // The marker bit before additional_copy_info.
  if (checkFields && additional_copy_info_flag && !(fields[copyInfoAt] & 0x80)) return false;
  if (PTS_DTS_flags >= 2 && ptsSound) {
    PTS = pts;
    has_PTS = 1;
  }
  if (PTS_DTS_flags == 3 && dtsSound) {
    DTS = dts;
    has_DTS = 1;
  }
  return true;
}

}  // namespace SPL_PS
