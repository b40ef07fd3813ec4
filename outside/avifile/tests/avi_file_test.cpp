/*
 * Checks AviFile against a fixture with a known packet list and against small AVIs built in
 * memory. The parameterized test opens the fixture under each kind of index and expects the same
 * samples every time. The remaining tests cut or patch the bytes of an AVI, write them to a
 * temporary directory and check which samples survive or that Open refuses the file.
 */
#include "outside/avifile/avi_file.h"

#include <gtest/gtest.h>

#include "outside/avifile/tests/avi_test_builder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace {

using avifile::AviFile;
using avifile::AviIndexKind;
using avifile_test::IndexStyle;

constexpr const char* kFixture = "avi_mpeg4.avi";

// One row of the packet list stored beside the fixture, which serves as the reference for offsets
// and sizes.
struct OraclePacket {
  int stream;
  int64_t pos;
  uint32_t size;
  bool key;
};

std::vector<OraclePacket> OraclePackets() {
  const auto rows = test_support::ReadCsv(std::string(kFixture) + ".packets.csv");
  const auto streams = test_support::CsvColumn(rows, "stream_index");
  const auto pos = test_support::CsvColumn(rows, "pos");
  const auto size = test_support::CsvColumn(rows, "size");
  const auto flags = test_support::CsvColumn(rows, "flags");
  std::vector<OraclePacket> packets;
  for (size_t i = 0; i < pos.size(); ++i) {
    // Columns are matched by row number, and a flags text that starts with 'K' marks a key frame.
    packets.push_back({std::stoi(streams[i]), std::stoll(pos[i]), uint32_t(std::stoul(size[i])), flags[i][0] == 'K'});
  }
  return packets;
}

std::string Written(const test_support::TempDir& dir, const std::vector<uint8_t>& bytes, const std::string& name) {
  const std::string path = dir.File(name);
  avifile_test::WriteFile(path, bytes);
  return path;
}

struct IndexCase {
  const char* name;
  IndexStyle style;  // re-indexing of the fixture; kNone keeps its own idx1
  AviIndexKind expected;
  // Tells OwnIdx1 from NoIndex, which both carry IndexStyle::None: false opens the fixture
  // untouched, true rewrites it, and with None the rewritten file has to be read by walking
  // 'movi'.
  bool reindex;
};

class FixtureIndexes : public testing::TestWithParam<IndexCase> {};

TEST_P(FixtureIndexes, ListEveryPacketAtTheOraclesPositionAndSize) {
  const IndexCase& c = GetParam();
  test_support::TempDir dir;
  std::string path = test_support::TestDataPath(kFixture);
  if (c.reindex) path = Written(dir, avifile_test::Reindex(test_support::ReadTestData(kFixture), c.style), "re.avi");

  AviFile avi;
  ASSERT_EQ(avi.Open(path), S_OK);
  ASSERT_EQ(avi.StreamCount(), 2u);
  EXPECT_EQ(avi.FindStream(avifile::streamtypeVIDEO, 0), 0);
  EXPECT_EQ(avi.FindStream(avifile::streamtypeAUDIO, 0), 1);
  // n counts from 0, so this asks for a second video stream, which the fixture lacks.
  EXPECT_EQ(avi.FindStream(avifile::streamtypeVIDEO, 1), -1);
  EXPECT_EQ(avi.Stream(0).info.scale, 1u);
  // The frame rate is rate / scale, here 25 / 1 frames per second.
  EXPECT_EQ(avi.Stream(0).info.rate, 25u);
  // 40 bytes is a bare BITMAPINFOHEADER with nothing after it.
  EXPECT_EQ(avi.Stream(0).format.size(), 40u);

  const auto packets = OraclePackets();
  for (int s = 0; s < 2; ++s) {
    SCOPED_TRACE(s);
    // Empty chunks keep a sample's place in time; FFmpeg lists no packet for them.
    std::vector<avifile::AviSample> samples;
    for (const avifile::AviSample& sample : avi.Stream(size_t(s)).samples) {
      if (sample.size > 0) samples.push_back(sample);
    }
    EXPECT_EQ(avi.Stream(size_t(s)).indexKind, c.expected);
    size_t i = 0;
    for (const OraclePacket& packet : packets) {
      if (packet.stream != s) continue;
      // An assertion rather than an expectation, since the next lines would index past the end of
      // a short list.
      ASSERT_LT(i, samples.size());
      EXPECT_EQ(samples[i].offset, packet.pos) << i;
      EXPECT_EQ(samples[i].size, packet.size) << i;
      ++i;
    }
    // The loop proves that each packet has its sample; this proves that there are no extra
    // samples.
    EXPECT_EQ(samples.size(), i);
    // Compared with the unfiltered list, because empty samples count towards the length.
    EXPECT_EQ(avi.Stream(size_t(s)).info.length, avi.Stream(size_t(s)).samples.size());
  }
  std::vector<uint8_t> sample;
  ASSERT_EQ(avi.ReadSample(0, 0, &sample), S_OK);
  ASSERT_GE(sample.size(), 4u);
  EXPECT_EQ(sample[2], 1);  // a start code begins the first picture
}

INSTANTIATE_TEST_SUITE_P(
    Avi, FixtureIndexes,
    testing::Values(IndexCase{"OwnIdx1", IndexStyle::None, AviIndexKind::Idx1Relative, false},
                    IndexCase{"Idx1Absolute", IndexStyle::Idx1Absolute, AviIndexKind::Idx1Absolute, true},
                    IndexCase{"OpenDml", IndexStyle::OpenDml, AviIndexKind::OpenDml, true},
                    IndexCase{"NoIndex", IndexStyle::None, AviIndexKind::MoviWalk, true}),
    [](const testing::TestParamInfo<IndexCase>& info) { return std::string(info.param.name); });

// Builds one video stream of six samples with sizes 100, 107, 114, 121, 128 and 135. Every second
// size is odd, so the walk has to step over pad bytes, and sample i is filled with the byte i.
std::vector<uint8_t> SmallAvi(IndexStyle style) {
  avifile_test::TestStream video;
  video.format = avifile_test::BitmapInfoHeader(16, 16, "FMP4", 0);
  std::vector<avifile_test::TestSample> samples;
  for (int i = 0; i < 6; ++i) samples.push_back({0, std::vector<uint8_t>(size_t(100 + 7 * i), uint8_t(i))});
  return avifile_test::BuildAvi({video}, samples, style);
}

TEST(AviFile, CutAtEveryChunkBoundaryKeepsOnlyWholeSamples) {
  test_support::TempDir dir;
  // One style for each way of finding samples, as the cuts hit each of them differently: a cut may
  // take away the index, the data it points at, or both.
  for (IndexStyle style : {IndexStyle::Idx1Relative, IndexStyle::OpenDml, IndexStyle::None}) {
    const std::vector<uint8_t> whole = SmallAvi(style);
    for (size_t cut : avifile_test::ChunkBoundaries(whole)) {
      if (cut >= whole.size()) continue;
      SCOPED_TRACE(cut);
      const std::string path = Written(dir, {whole.begin(), whole.begin() + long(cut)}, "cut.avi");
      AviFile avi;
      // Early cuts lose the stream headers and may be refused; the test only asks that whatever
      // does open holds whole, readable samples.
      if (avi.Open(path) != S_OK) continue;
      for (size_t s = 0; s < avi.StreamCount(); ++s) {
        for (size_t i = 0; i < avi.Stream(s).samples.size(); ++i) {
          const avifile::AviSample& sample = avi.Stream(s).samples[i];
          EXPECT_LE(sample.offset + sample.size, int64_t(cut));
          std::vector<uint8_t> data;
          EXPECT_EQ(avi.ReadSample(s, i, &data), S_OK);
        }
      }
    }
  }
}

TEST(AviFile, RefusesWhatIsNoAvi) {
  test_support::TempDir dir;
  AviFile avi;
  EXPECT_EQ(avi.Open(test_support::TestDataPath("refuse.mkv")), E_FAIL);
  // A complete 12-byte form whose size of 4 covers just the form type. The header reads well, so
  // it is the type 'WAVE' that gets it refused.
  EXPECT_EQ(avi.Open(Written(dir, {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, "wave.avi")), E_FAIL);
  // No header fits at offset 0, so the loop over forms never runs.
  EXPECT_EQ(avi.Open(Written(dir, {}, "empty.avi")), E_FAIL);
  // The code comes from the file layer here, so only failure is checked, not a particular value.
  EXPECT_TRUE(FAILED(avi.Open(dir.File("missing.avi"))));
  EXPECT_TRUE(FAILED(avi.Open(dir.Path())));
}

TEST(AviFile, IndexEntriesPastTheFileAreLeftOut) {
  test_support::TempDir dir;
  std::vector<uint8_t> bytes = SmallAvi(IndexStyle::Idx1Relative);
  // The last idx1 entry's size grows past the end of the file.
  const size_t last = bytes.size() - 4;
  // The high byte of the little-endian size: the last sample's 135 (0x87) becomes 0x7F000087,
  // about 2 GB.
  bytes[last + 3] = 0x7F;
  AviFile avi;
  ASSERT_EQ(avi.Open(Written(dir, bytes, "big.avi")), S_OK);
  EXPECT_EQ(avi.Stream(0).samples.size(), 5u);
}

TEST(AviFile, Idx1EntriesOutsideMoviAreLeftOut) {
  test_support::TempDir dir;
  std::vector<uint8_t> bytes = SmallAvi(IndexStyle::Idx1Absolute);
  // The index ends the file, so its six 16-byte entries are the last 96 bytes.
  const size_t idx1 = bytes.size() - 6 * 16;
  auto setOffset = [&](size_t entry, uint32_t offset) {
    // The offset field sits 8 bytes into an entry, after the chunk id and the flags.
    for (int b = 0; b < 4; ++b) bytes[idx1 + 16 * entry + 8 + size_t(b)] = uint8_t(offset >> (8 * b));
  };
  // Entries 2 and 3 are patched and entry 0 is left alone, because the first entry decides whether
  // offsets are relative or absolute.
  setOffset(2, 12);           // into 'hdrl'
  setOffset(3, 0x80000000u);  // far past the file
  AviFile avi;
  ASSERT_EQ(avi.Open(Written(dir, bytes, "outside.avi")), S_OK);
  EXPECT_EQ(avi.Stream(0).indexKind, AviIndexKind::Idx1Absolute);
  // Six entries less the two patched ones; a bad entry is skipped without ending the list.
  EXPECT_EQ(avi.Stream(0).samples.size(), 4u);
}

TEST(AviFile, ChunkSizesPastTheirParentAreCut) {
  test_support::TempDir dir;
  std::vector<uint8_t> bytes = SmallAvi(IndexStyle::None);
  // The RIFF size claims 4 GB; the walk still ends at the file.
  bytes[4] = bytes[5] = bytes[6] = bytes[7] = 0xFF;
  AviFile avi;
  ASSERT_EQ(avi.Open(Written(dir, bytes, "riff.avi")), S_OK);
  // Only the outer form is cut. The sample chunks inside still fit, so the walk keeps all six.
  EXPECT_EQ(avi.Stream(0).samples.size(), 6u);
}

}  // namespace
