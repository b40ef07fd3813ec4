#pragma once
// PES_packet() header (ISO/IEC 13818-1 2.4.3.6), up to the first payload
// byte. The program stream, the PES layer of transport streams and the PVA
// audio packets read it.

#include <cstdint>

#include "spl/base_header_simple.h"

namespace SPL_PS {

// Classes of stream_id, as stream_kind holds them.
enum E_PesStreamKind : uint8_t {
  PesKind_Other = 0,
  PesKind_Audio = 1,     // 0xC0-0xDF
  PesKind_Video = 2,     // 0xE0-0xEF
  PesKind_Private1 = 3,  // 0xBD
  PesKind_Private2 = 4,  // 0xBF
  PesKind_Padding = 5,   // 0xBE
};
// Names of the stream_kind values, indexed by them.
inline constexpr const char* kPesStreamKindNames[] = {"", "Audio", "Video", "Private1", "Private2", "Padding"};

class PSPesPacket : public SPL::BaseHeaderSimple {
 public:
  // 00 00 01 and a stream_id from 0xBC to 0xFE at p (4 bytes).
  static bool IsPESStartCode(const uint8_t* p) { return p[0] == 0 && p[1] == 0 && p[2] == 1 && p[3] >= 0xBC && p[3] != 0xFF; }

  // Whether packets of this stream_id carry the header fields after
  // PES_packet_length: all but the program stream map, padding, private
  // stream 2, ECM, EMM, DSM-CC and H.222.1 type E (ISO/IEC 13818-1
  // Table 2-21), whose packets are only their six bytes and data.
  static bool HasHeaderFields(uint8_t streamId) {
    return !(streamId == 0xBC || streamId == 0xBE || streamId == 0xBF || streamId == 0xF0 || streamId == 0xF1 ||
             streamId == 0xF2 || streamId == 0xF8);
  }

  // Clears every field but stream_kind and the time stamps themselves
  // (has_PTS and has_DTS are cleared).
  void Reset() override;
  // data points at the start code; size counts the bytes from there. strict
  // refuses headers without the '10' bits (MPEG-1 packets). Valid when the
  // whole header, PES_header_data_length included, lies in the data and the
  // packet, every flagged field fits in it, the time stamps with their
  // prefix and marker bits, and the marker before the copy information is
  // 1. Streams without header fields are valid with their six bytes; a
  // padding packet parses (true) but is never valid. A header cut by the
  // end of the data fails as truncated.
  //
  // Without checkFields the flagged fields only decide what is read: the
  // header is valid whatever the time stamps' prefixes and marker bits hold
  // (has_PTS/has_DTS, HasValidPTS, tell whether a flagged time stamp's bits
  // are sound), a flagged field that PES_header_data_length leaves no room
  // for is not read, and a header longer than its packet ends with the
  // packet (header_size is the packet's size: no payload).
  bool Parse(const uint8_t* data, uint32_t size, bool strict, bool checkFields = true);
  bool Parse(const uint8_t* data, uint32_t size) override { return Parse(data, size, true); }
  // A PTS was flagged and read with sound bits.
  bool HasValidPTS() const { return has_PTS != 0; }

  // The whole packet in bytes (packet_length + 6); 0 when the length is not
  // given (a video packet of a transport stream, or an unbounded one).
  uint32_t GetPacketSize() const { return packet_length ? packet_length + 6u : 0u; }
  // The packet carries payload but the data ended before its first byte,
  // which holds a private stream's sub_stream_id (left 0 then).
  bool IsSubStreamIdMissing() const { return subStreamIdMissing_; }

  uint8_t stream_kind = PesKind_Other;  // E_PesStreamKind
  uint8_t stream_id = 0;
  uint16_t packet_length = 0;  // PES_packet_length
  uint8_t PES_scrambling_control = 0;
  uint32_t PES_priority = 0;
  uint32_t data_alignment_indicator = 0;
  uint32_t copyright = 0;
  uint32_t original_or_copy = 0;
  uint8_t PTS_DTS_flags = 0;
  uint32_t ESCR_flag = 0;
  uint32_t ES_rate_flag = 0;
  uint32_t DSM_trick_mode_flag = 0;
  uint32_t additional_copy_info_flag = 0;
  uint32_t PES_CRC_flag = 0;
  uint32_t PES_extension_flag = 0;
  uint8_t PES_header_data_length = 0;
  // 33-bit values in 90 kHz units, unsigned; compare them with
  // TimeStampDelta. They keep the last decoded value while has_PTS/has_DTS
  // say whether this header carried them.
  int64_t PTS = 0;
  int64_t DTS = 0;
  uint32_t has_PTS = 0;
  uint32_t has_DTS = 0;
  // Bytes from the start code to the first payload byte: 9 +
  // PES_header_data_length; 6 for the streams without header fields
  // (private stream 2, padding, program stream map, ECM, EMM, DSM-CC,
  // H.222.1 type E).
  uint32_t header_size = 0;
  // Private stream 1: the first payload byte; private stream 2: byte 6.
  uint8_t sub_stream_id = 0;

 private:
  bool ParseOptionalFields(const uint8_t* fields, uint32_t size, bool checkFields);

  bool subStreamIdMissing_ = false;
};

}  // namespace SPL_PS
