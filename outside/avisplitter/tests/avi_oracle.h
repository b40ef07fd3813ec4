#pragma once
// What FFmpeg says of an AVI fixture: its packets per stream in file order
// (FILE.avipackets.csv) with each video packet's display number from the
// order of FILE.frames.csv, and the fixture variants the tests build from
// it (the same samples, indexed another way).

#include <cstdint>
#include <string>
#include <vector>

namespace avisplitter::testing {

struct OraclePacket {
  int64_t pos = 0;  // of the chunk data in the fixture
  uint32_t size = 0;
  bool key = false;
  int64_t time = 0;       // 100 ns: display time for video, decoding time for audio
  int64_t display = -1;   // video only
};

// Per stream, in file order.
std::vector<std::vector<OraclePacket>> OraclePackets(const std::string& fixture);

enum class Layout { AsMade, OpenDmlParts, NoIndex };
const char* LayoutName(Layout layout);
// The fixture's bytes in that layout.
std::vector<uint8_t> FixtureBytes(const std::string& fixture, Layout layout);

}  // namespace avisplitter::testing
