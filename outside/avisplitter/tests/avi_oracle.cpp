/*
 * Turns the CSV listings beside a fixture into the packets a test expects, and makes the fixture's
 * bytes in the layout asked for. The two listings are joined by byte position: a frame's row
 * number is its display number, and each video packet looks its own up by the position of its
 * data.
 */
#include "outside/avisplitter/tests/avi_oracle.h"

#include <cmath>
#include <map>

#include "outside/avifile/tests/avi_test_builder.h"
#include "tests/support/test_data.h"

namespace avisplitter::testing {

std::vector<std::vector<OraclePacket>> OraclePackets(const std::string& fixture) {
  using test_support::CsvColumn;
  const auto frames = test_support::ReadCsv(fixture + ".frames.csv");
  const auto framePos = CsvColumn(frames, "pkt_pos");
  std::map<int64_t, int64_t> displayOf;
  for (size_t i = 0; i < framePos.size(); ++i) displayOf[std::stoll(framePos[i])] = int64_t(i);

  const auto rows = test_support::ReadCsv(fixture + ".avipackets.csv");
  const auto stream = CsvColumn(rows, "stream_index"), type = CsvColumn(rows, "codec_type");
  const auto dtsTime = CsvColumn(rows, "dts_time"), size = CsvColumn(rows, "size"), pos = CsvColumn(rows, "pos"),
             flags = CsvColumn(rows, "flags");
  std::vector<std::vector<OraclePacket>> out;
  for (size_t i = 0; i < stream.size(); ++i) {
    const size_t s = size_t(std::stoul(stream[i]));
    // Grown on demand, as the number of streams is known only once the rows are read.
    if (out.size() <= s) out.resize(s + 1);
    OraclePacket p;
    p.pos = std::stoll(pos[i]);
    p.size = uint32_t(std::stoul(size[i]));
    p.key = flags[i][0] == 'K';
    if (type[i] == "video") {
      // A packet at display number 12 gets 4,800,000, or 0.48 s. One whose position no frame has
      // gets -1.
      p.display = displayOf.count(p.pos) ? displayOf[p.pos] : -1;
      p.time = p.display * 400'000;  // 25 pictures a second
    } else {
      p.time = std::llround(std::stod(dtsTime[i]) * 1e7);
    }
    out[s].push_back(p);
  }
  return out;
}

const char* LayoutName(Layout layout) {
  switch (layout) {
    case Layout::AsMade: return "AsMade";
    case Layout::OpenDmlParts: return "OpenDmlParts";
    case Layout::NoIndex: return "NoIndex";
  }
  return "";
}

std::vector<uint8_t> FixtureBytes(const std::string& fixture, Layout layout) {
  const std::vector<uint8_t> made = test_support::ReadTestData(fixture);
  switch (layout) {
    case Layout::AsMade: return made;
    case Layout::OpenDmlParts: return avifile_test::SplitIntoOpenDmlParts(made, 3);
    case Layout::NoIndex: return avifile_test::Reindex(made, avifile_test::IndexStyle::None);
  }
  return made;
}

}  // namespace avisplitter::testing
