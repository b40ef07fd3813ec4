// Guards the committed fixture set: every stream testdata/README.md lists is
// there and small, its oracles parse with the columns tests rely on, nothing
// in testdata/ goes unlisted, and the transport streams are whole packets.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_data.h"

namespace {

using test_support::ReadCsv;
using test_support::ReadTestData;
using test_support::TestDataPath;

struct ListedFixture {
  std::string name;
  // "packets", "frames", "streams", "trace" or "trace-cut" (the first pictures only),
  // "pict" (FFmpeg's picture-header lines), "framemd5", "default framemd5" (decoded
  // without the bit-exact flag), "uyvy422 framemd5" (converted to UYVY), "vops framemd5" (the VOPs of a
  // container's chunks decoded as one elementary stream), "mbinfo" (macroblock types and quantisers) or "mvs".
  std::vector<std::string> oracles;
};

void PrintTo(const ListedFixture& f, std::ostream* os) { *os << f.name; }

const std::map<std::string, std::vector<std::string>>& CsvColumns() {
  static const std::map<std::string, std::vector<std::string>> columns = {
      {"packets", {"stream_index", "codec_type", "pts", "dts", "duration", "size", "pos", "flags"}},
      {"frames",
       {"stream_index", "pict_type", "key_frame", "pkt_pos", "pkt_size", "interlaced_frame", "top_field_first",
        "coded_picture_number", "display_picture_number"}},
      {"mvs", {"picture", "w", "h", "x", "y", "mv_x", "mv_y"}},
      {"avipackets", {"stream_index", "codec_type", "dts", "dts_time", "size", "pos", "flags"}},
      {"frametimes", {"pict_type", "best_effort_timestamp"}},
      {"pictures",
       {"pict_type", "key_frame", "best_effort_timestamp", "best_effort_timestamp_time", "pts", "pkt_dts", "pkt_pos",
        "interlaced_frame"}},
      {"shown", {"pict_type", "pts", "pkt_dts", "best_effort_timestamp", "pkt_pos"}},
      {"streams",
       {"index", "id", "codec_type", "codec_name", "profile", "level", "width", "height", "pix_fmt", "field_order",
        "sample_rate", "channels", "bit_rate"}},
  };
  return columns;
}

std::string OracleFile(const std::string& fixture, const std::string& oracle) {
  if (oracle.starts_with("trace")) return fixture + ".trace.txt";
  if (oracle == "pict") return fixture + ".pict.txt";
  if (oracle == "framemd5") return fixture + ".framemd5";
  if (oracle == "default framemd5") return fixture + ".default.framemd5";
  if (oracle == "uyvy422 framemd5") return fixture + ".uyvy422.framemd5";
  if (oracle == "vops framemd5") return fixture + ".vops.framemd5";
  if (oracle == "mbinfo") return fixture + ".mbinfo.txt";
  if (oracle == "video md5") return fixture + ".video.md5";
  return fixture + "." + oracle + ".csv";
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  size_t e = s.find_last_not_of(" \t");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

std::vector<std::string> SplitCells(const std::string& row) {
  std::vector<std::string> cells;
  std::stringstream ss(row);
  std::string cell;
  std::getline(ss, cell, '|');  // before the leading bar
  while (std::getline(ss, cell, '|')) cells.push_back(Trim(cell));
  return cells;
}

// The rows of the tables under "## Fixtures": | `name` | what | size | oracles |.
// Read without gtest assertions: this runs while the parameterised tests are
// being registered. An unreadable README gives an empty list, which
// ReadmeListsFixtures reports.
std::vector<ListedFixture> ListedFixtures() {
  std::ifstream in(TestDataPath("README.md"));
  std::vector<ListedFixture> fixtures;
  bool inFixtures = false;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("## ", 0) == 0) inFixtures = line == "## Fixtures";
    if (!inFixtures || line.rfind("| `", 0) != 0) continue;
    std::vector<std::string> cells = SplitCells(line);
    if (cells.size() != 4 || cells[0].size() < 3 || cells[0].back() != '`') continue;
    ListedFixture f{cells[0].substr(1, cells[0].size() - 2), {}};
    std::stringstream oracles(cells[3]);
    std::string oracle;
    while (std::getline(oracles, oracle, ',')) {
      oracle = Trim(oracle);
      if (oracle != "none") f.oracles.push_back(oracle);
    }
    fixtures.push_back(std::move(f));
  }
  return fixtures;
}

std::string TestNameOf(const testing::TestParamInfo<ListedFixture>& info) {
  std::string name = info.param.name;
  std::replace_if(name.begin(), name.end(), [](unsigned char c) { return !std::isalnum(c); }, '_');
  return name;
}

TEST(FixtureSet, ReadmeListsFixtures) {
  std::vector<ListedFixture> fixtures = ListedFixtures();
  ASSERT_FALSE(fixtures.empty()) << "no fixture table in " << TestDataPath("README.md");
  std::set<std::string> names;
  for (const ListedFixture& f : fixtures) EXPECT_TRUE(names.insert(f.name).second) << f.name << " listed twice";
}

TEST(FixtureSet, EveryFileInTestdataIsListedOrAnOracleOfAListedFixture) {
  std::set<std::string> known = {"README.md"};
  for (const ListedFixture& f : ListedFixtures()) {
    known.insert(f.name);
    for (const std::string& oracle : f.oracles) known.insert(OracleFile(f.name, oracle));
  }
  std::filesystem::path dir = std::filesystem::path(TestDataPath("README.md")).parent_path();
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::string name = entry.path().lexically_relative(dir).generic_string();
    EXPECT_TRUE(known.count(name)) << name << " is in testdata/ but in no table of its README";
  }
}

class ListedFixtureTest : public testing::TestWithParam<ListedFixture> {};

TEST_P(ListedFixtureTest, ExistsAndIsUnderOneMegabyte) {
  std::error_code ec;
  uintmax_t size = std::filesystem::file_size(TestDataPath(GetParam().name), ec);
  ASSERT_FALSE(ec) << GetParam().name << ": " << ec.message();
  EXPECT_LT(size, 1000000u);
}

// Packets of the first video stream in a packets oracle (what the trace covers).
size_t VideoPacketCount(const std::vector<std::vector<std::string>>& packets) {
  std::string first;
  size_t count = 0;
  for (size_t r = 1; r < packets.size(); ++r) {
    if (packets[r].size() < 2 || packets[r][1] != "video") continue;
    if (first.empty()) first = packets[r][0];
    count += packets[r][0] == first;
  }
  return count;
}

void ExpectTraceFor(const ListedFixture& f, const std::string& oracle) {
  std::vector<uint8_t> bytes = ReadTestData(OracleFile(f.name, oracle));
  std::istringstream text(std::string(bytes.begin(), bytes.end()));
  size_t packetLines = 0;
  std::string line;
  while (std::getline(text, line)) {
    // The per-line filter address changes from run to run; it must be gone.
    EXPECT_EQ(line.find("[trace_headers @"), std::string::npos) << line;
    packetLines += line.rfind("Packet: ", 0) == 0;
  }
  EXPECT_GT(packetLines, 0u);
  if (std::find(f.oracles.begin(), f.oracles.end(), "packets") == f.oracles.end()) return;
  size_t videoPackets = VideoPacketCount(ReadCsv(OracleFile(f.name, "packets")));
  if (oracle == "trace") {
    EXPECT_EQ(packetLines, videoPackets) << "a line of the trace got lost or mixed with other output";
  } else {
    EXPECT_LT(packetLines, videoPackets);
  }
}

// Lines of a text oracle other than comments.
std::vector<std::string> OracleLines(const ListedFixture& f, const std::string& oracle) {
  std::vector<uint8_t> bytes = ReadTestData(OracleFile(f.name, oracle));
  std::istringstream text(std::string(bytes.begin(), bytes.end()));
  std::vector<std::string> lines;
  for (std::string line; std::getline(text, line);)
    if (!line.starts_with("#")) lines.push_back(line);
  return lines;
}

// One header line per picture, the decoder's "[mpeg4 @ 0x…]" prefix gone.
void ExpectPictureHeaderLines(const ListedFixture& f) {
  const std::vector<std::string> lines = OracleLines(f, "pict");
  EXPECT_FALSE(lines.empty());
  for (const std::string& line : lines) EXPECT_TRUE(line.starts_with("qp:")) << line;
}

// A "type: X" line opens each picture's rows of macroblock types and quantisers.
void ExpectMacroblockInfoLines(const ListedFixture& f) {
  const std::vector<std::string> lines = OracleLines(f, "mbinfo");
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines.front().starts_with("type: ")) << lines.front();
}

// stream, dts, pts, duration, size, and a 32-digit MD5 per picture.
void ExpectFrameMd5Lines(const ListedFixture& f, const std::string& oracle) {
  const std::vector<std::string> lines = OracleLines(f, oracle);
  EXPECT_FALSE(lines.empty());
  for (const std::string& line : lines) {
    const std::string md5 = Trim(line.substr(line.rfind(',') + 1));
    EXPECT_EQ(std::count(line.begin(), line.end(), ','), 5) << line;
    EXPECT_EQ(md5.size(), 32u) << line;
    EXPECT_EQ(md5.find_first_not_of("0123456789abcdef"), std::string::npos) << line;
  }
}

// One line: a 32-digit MD5.
void ExpectSingleMd5(const ListedFixture& f, const std::string& oracle) {
  const std::vector<std::string> lines = OracleLines(f, oracle);
  ASSERT_EQ(lines.size(), 1u);
  const std::string md5 = Trim(lines.front());
  EXPECT_EQ(md5.size(), 32u) << md5;
  EXPECT_EQ(md5.find_first_not_of("0123456789abcdef"), std::string::npos) << md5;
}

TEST_P(ListedFixtureTest, OraclesHaveTheirColumnsAndRows) {
  for (const std::string& oracle : GetParam().oracles) {
    SCOPED_TRACE(OracleFile(GetParam().name, oracle));
    if (oracle == "trace" || oracle == "trace-cut") {
      ExpectTraceFor(GetParam(), oracle);
      continue;
    }
    if (oracle == "pict") {
      ExpectPictureHeaderLines(GetParam());
      continue;
    }
    if (oracle == "framemd5" || oracle == "default framemd5" || oracle == "uyvy422 framemd5" ||
        oracle == "vops framemd5") {
      ExpectFrameMd5Lines(GetParam(), oracle);
      continue;
    }
    if (oracle == "mbinfo") {
      ExpectMacroblockInfoLines(GetParam());
      continue;
    }
    if (oracle == "video md5") {
      ExpectSingleMd5(GetParam(), oracle);
      continue;
    }
    auto columns = CsvColumns().find(oracle);
    ASSERT_NE(columns, CsvColumns().end()) << "unknown oracle " << oracle;
    std::vector<std::vector<std::string>> rows = ReadCsv(OracleFile(GetParam().name, oracle));
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[0], columns->second);
    for (size_t r = 1; r < rows.size(); ++r) EXPECT_EQ(rows[r].size(), columns->second.size()) << "row " << r;
  }
}

INSTANTIATE_TEST_SUITE_P(Testdata, ListedFixtureTest, testing::ValuesIn(ListedFixtures()), TestNameOf);

// 188-byte packets in .ts files, 192-byte packets (time stamp first) in .m2ts.
class TransportStreamFixtureTest : public testing::TestWithParam<ListedFixture> {};

TEST_P(TransportStreamFixtureTest, IsWholePacketsEachStartingWithASyncByte) {
  const std::string& name = GetParam().name;
  const bool m2ts = name.ends_with(".m2ts");
  const size_t packetSize = m2ts ? 192 : 188;
  const size_t syncOffset = m2ts ? 4 : 0;
  std::vector<uint8_t> data = ReadTestData(name);
  ASSERT_FALSE(data.empty());
  EXPECT_EQ(data.size() % packetSize, 0u);
  size_t synced = 0;
  for (size_t pos = syncOffset; pos < data.size(); pos += packetSize) synced += data[pos] == 0x47;
  EXPECT_EQ(synced, data.size() / packetSize);
}

std::vector<ListedFixture> TransportStreamFixtures() {
  std::vector<ListedFixture> fixtures = ListedFixtures();
  // Captures cut at an arbitrary byte (cut_*) start inside a packet on purpose.
  std::erase_if(fixtures, [](const ListedFixture& f) {
    return (!f.name.ends_with(".ts") && !f.name.ends_with(".m2ts")) || f.name.starts_with("cut_");
  });
  return fixtures;
}

INSTANTIATE_TEST_SUITE_P(Testdata, TransportStreamFixtureTest, testing::ValuesIn(TransportStreamFixtures()),
                         TestNameOf);

}  // namespace
