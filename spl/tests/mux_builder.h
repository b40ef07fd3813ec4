#pragma once
// Builds the units of MPEG systems multiplexes and of PVA files by hand, bit
// by bit, for cases no muxer writes: damaged headers, unusual flags,
// private-stream sub-pictures, PVA.

#include <cstdint>
#include <optional>
#include <vector>

namespace spl_test {

struct PesOptions {
  std::optional<int64_t> pts;
  std::optional<int64_t> dts;
  uint8_t stuffing = 0;         // 0xFF bytes after the optional fields
  bool escr = false;            // ESCR_flag with six ESCR bytes
  bool copyInfo = false;        // additional_copy_info_flag with its marker and seven bits
  uint8_t copyInfoMarker = 1;   // the marker before the copy information
  bool unbounded = false;       // PES_packet_length 0
  uint8_t dtsPrefix = 1;        // the four bits before the DTS
  uint8_t ptsPrefix = 0;        // 0: the right one for the flags
};

// Options with a PTS (and a DTS).
PesOptions WithPts(int64_t pts);
PesOptions WithPtsDts(int64_t pts, int64_t dts);

// A PES packet (MPEG-2 syntax) carrying payload.
std::vector<uint8_t> PesPacket(uint8_t streamId, const std::vector<uint8_t>& payload, const PesOptions& options = {});
// A private stream 2 or padding packet: six header bytes, then the payload.
std::vector<uint8_t> ShortPesPacket(uint8_t streamId, const std::vector<uint8_t>& payload);
// An MPEG-2 pack header with the given clock reference and no stuffing.
std::vector<uint8_t> PackHeader(int64_t scr, uint16_t scrExtension = 0, uint32_t muxRate = 0x4000);
// A system header listing the stream ids.
std::vector<uint8_t> SystemHeader(const std::vector<uint8_t>& streamIds);

// An MPEG-1 pack header.
std::vector<uint8_t> Mpeg1Pack(int64_t scr, uint32_t muxRate = 3521);
struct Mpeg1Options {
  int stuffing = 0;
  bool std = false;
  std::optional<int64_t> pts;
  std::optional<int64_t> dts;
  bool lengthZero = false;
};
// An MPEG-1 packet carrying payload.
std::vector<uint8_t> Mpeg1Packet(uint8_t streamId, const std::vector<uint8_t>& payload, const Mpeg1Options& options = {});

// A PVA packet; a video packet with pts carries it in its header.
std::vector<uint8_t> PvaPacket(uint8_t streamId, uint8_t counter, const std::vector<uint8_t>& payload,
                               std::optional<uint32_t> pts = std::nullopt);

// The seven bytes of a DVD LPCM private header.
std::vector<uint8_t> LpcmHeader(uint8_t subStreamId, uint8_t frames, uint8_t quantization = 0, uint8_t frequency = 0,
                                uint8_t channelsMinusOne = 1);
// A DVD sub-picture unit: its size, the offset of its control sequence, a
// few bytes of pixel data and one control sequence (start display,
// end of sequence).
std::vector<uint8_t> SubPictureUnit(uint16_t pixelBytes);

// Concatenates.
std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts);

}  // namespace spl_test

namespace spl_test {

// A PVA file of an MPEG video elementary stream in video packets of at most
// videoChunk bytes, each with a PTS (3600 apart), and of MPEG audio frames
// of frameSize bytes, one per audio packet inside a PES packet with a PTS
// (2160 apart), an audio packet after every third video packet.
std::vector<uint8_t> PvaFile(const std::vector<uint8_t>& video, const std::vector<uint8_t>& audio, uint32_t frameSize,
                             uint32_t videoChunk = 6000);

}  // namespace spl_test
