#pragma once
// FFmpeg's view of a fixture from the committed oracles next to it
// (FILE.packets.csv, FILE.frames.csv, FILE.streams.csv), keyed by what the
// demultiplexer knows: track IDs and file offsets.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace mp4demux::testing {

struct OraclePacket {
  int32_t trackID = 0;
  std::string codecType;  // "video", "audio", ...
  int64_t pts = 0;
  uint32_t size = 0;
  uint64_t pos = 0;
  bool key = false;
  bool discard = false;  // before the start the track's edits set: decoded, not shown
};

struct OracleFrame {
  int32_t trackID = 0;
  char pictType = '?';
  uint64_t pos = 0;
  int32_t displayIndex = 0;  // position among its track's frames in output order, from 0
};

struct OracleStream {
  int32_t trackID = 0;
  std::string codecType;
  std::string codecName;
  int32_t width = 0;
  int32_t height = 0;
  int32_t sampleRate = 0;
  int32_t channels = 0;
  std::string extradata;   // hex
  std::string aspect;      // sample aspect ratio "1:1"
};

std::vector<OracleStream> Streams(const std::string& fixture);
// In the oracle's order (demuxing order).
std::vector<OraclePacket> Packets(const std::string& fixture);
// In output order.
std::vector<OracleFrame> Frames(const std::string& fixture);

std::vector<uint8_t> FromHex(const std::string& hex);

}  // namespace mp4demux::testing
