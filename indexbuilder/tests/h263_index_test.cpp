// Raw H.263 files index picture by picture: FFmpeg's streams (standard and
// custom picture clocks, the temporal reference running round) against its
// own view of them, and pictures built bit by bit for the picture codes and
// clocks no encoder at hand writes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "indexbuilder/tests/index_run.h"
#include "spl/h263/h263_hdr_picture.h"
#include "spl/picture_period.h"
#include "spl/tests/h263_builder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace {

struct H263Fixture {
  const char* file;
  SPL::PicturePeriod period;
};

class H263FileIndex : public testing::TestWithParam<H263Fixture> {};

// H.263 has no B pictures from this encoder: coding order is display order,
// so entry n is FFmpeg's packet n and frame n, shown after n picture periods
// (the exact period, rounded once: summed whole periods would drift).
TEST_P(H263FileIndex, EntriesMatchFfprobe) {
  const std::string name = GetParam().file;
  const auto frames = test_support::ReadCsv(name + ".frames.csv");
  const auto packets = test_support::ReadCsv(name + ".packets.csv");
  const std::vector<std::string> types = test_support::CsvColumn(frames, "pict_type");
  const std::vector<std::string> framePositions = test_support::CsvColumn(frames, "pkt_pos");
  const std::vector<std::string> packetPositions = test_support::CsvColumn(packets, "pos");
  ASSERT_EQ(packetPositions.size(), types.size());

  test_support::TempDir dir;
  CAnalizer analyzer;
  ASSERT_EQ(index_test::IndexFile(analyzer, test_support::TestDataPath(name), dir.File("f.vlmix")), S_OK);
  EXPECT_EQ(analyzer.GetStreamKindText(), "H263");
  EXPECT_EQ(analyzer.GetAccessUnitsProcessed(), static_cast<int64_t>(types.size()));
  const index_test::MixFile mix = index_test::ReadMix(dir.File("f.vlmix"));
  ASSERT_TRUE(mix.wellFormed);
  EXPECT_EQ(mix.header.kindCode, (std::array<char16_t, 4>{u'M', u'V', u'O', u'S'}));
  ASSERT_EQ(mix.descriptors.size(), 1u);
  EXPECT_EQ(mix.descriptors[0].typeCode, (std::array<char, 4>{0, 0, 0, 0}));
  ASSERT_EQ(mix.entries.size(), types.size());
  for (size_t i = 0; i < mix.entries.size(); ++i) {
    const MpegMIX::MIX_INDEX_ENTRY& entry = mix.entries[i];
    ASSERT_EQ(entry.offset, std::stoll(packetPositions[i])) << "entry " << i;
    EXPECT_EQ(entry.offset, std::stoll(framePositions[i])) << "entry " << i;
    EXPECT_EQ(index_test::TypeText(entry), types[i]) << "entry " << i;
    EXPECT_EQ(entry.number, static_cast<int32_t>(i)) << "entry " << i;
    EXPECT_EQ(entry.time, GetParam().period.Times(static_cast<int64_t>(i))) << "entry " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, H263FileIndex,
    testing::Values(
        // PTYPE pictures run on the standard clock of 30000/1001 Hz.
        H263Fixture{"es_h263.263", SPL::PicturePeriod::OfRate(30'000, 1001)},
        // 320 pictures: the temporal reference goes round its 8 bits once.
        H263Fixture{"es_h263_qcif_wrap.263", SPL::PicturePeriod::OfRate(30'000, 1001)},
        // Custom picture clocks: 1000 × 72 (25 Hz), 1001 × 75 (24000/1001 Hz,
        // 417,083.3 rather than the 434,782 a truncated rate would give).
        H263Fixture{"es_h263p.263", 400'000}, H263Fixture{"es_h263p_pcf25.263", 400'000},
        H263Fixture{"es_h263p_pcf1001.263", SPL::PicturePeriod::OfRate(24'000, 1001)}),
    [](const testing::TestParamInfo<H263Fixture>& info) { return test_support::FixtureTestName(info.param.file); });

// ---- Pictures built bit by bit ----

// Picture codes of the extended PTYPE.
enum Code : uint32_t { I = 0, P = 1, PB = 2, B = 3, EI = 4, EP = 5 };

struct Pic {
  uint32_t code;
  uint32_t tr;
  int32_t divisor = -1;  // custom picture clock divisor (-1: the standard clock)
  uint32_t marker = 1;   // PTYPE's first bit, 1 in every valid header
};

struct BuiltCase {
  const char* name;
  std::vector<Pic> pics;
  std::vector<index_test::ExpectedEntry> entries;
};

class H263BuiltIndex : public testing::TestWithParam<BuiltCase> {};

TEST_P(H263BuiltIndex, IndexesThePicturesItCanType) {
  const BuiltCase& c = GetParam();
  std::vector<uint8_t> file;
  std::vector<int64_t> opens;
  for (const Pic& p : c.pics) {
    spl_test::H263PictureFields f;
    f.format = SPL_H263::Format_Extended;
    f.pictureCode = p.code;
    f.tr = p.tr;
    f.marker = p.marker;
    f.customPcf = p.divisor >= 0;
    f.divisor = static_cast<uint32_t>(p.divisor < 0 ? 0 : p.divisor);
    opens.push_back(static_cast<int64_t>(file.size()));
    const std::vector<uint8_t> picture = spl_test::H263PictureBytes(f);
    file.insert(file.end(), picture.begin(), picture.end());
  }
  index_test::ExpectIndexedEntries(file, ".263", "H263", opens, c.entries);
}

// n periods of the standard picture clock (30000/1001 Hz), rounded once.
int64_t T(int64_t n) { return SPL::PicturePeriod::OfRate(30'000, 1001).Times(n); }

// Three clean pictures first: the probe needs them to take the file.
INSTANTIATE_TEST_SUITE_P(
    Streams, H263BuiltIndex,
    testing::Values(
        BuiltCase{"PlainPictures", {{I, 0}, {P, 1}, {P, 2}, {P, 3}},
                  {{0, 0, "I", 0}, {1, 1, "P", T(1)}, {2, 2, "P", T(2)}, {3, 3, "P", T(3)}}},
        BuiltCase{"BPictureShownBeforeItsAnchor", {{I, 0}, {P, 1}, {P, 2}, {P, 4}, {B, 3}, {P, 5}},
                  {{0, 0, "I", 0},
                   {1, 1, "P", T(1)},
                   {2, 2, "P", T(2)},
                   {3, 4, "P", T(4)},
                   {4, 3, "B", T(3)},
                   {5, 5, "P", T(5)}}},
        // Improved PB frames and the scalability pictures EI and EP have no
        // letter: each is an entry of type "0", and its group goes on.
        BuiltCase{"ImprovedPbIsAnEntryOfItsOwn", {{I, 0}, {P, 1}, {P, 2}, {PB, 3}, {P, 4}, {I, 5}, {P, 6}},
                  {{0, 0, "I", 0}, {1, 1, "P", T(1)}, {2, 2, "P", T(2)}, {3, 3, "0", T(3)}, {4, 4, "P", T(4)},
                   {5, 5, "I", T(5)}, {6, 6, "P", T(6)}}},
        BuiltCase{"EiIsAnEntryOfItsOwn", {{I, 0}, {P, 1}, {P, 2}, {EI, 3}, {I, 4}},
                  {{0, 0, "I", 0}, {1, 1, "P", T(1)}, {2, 2, "P", T(2)}, {3, 3, "0", T(3)}, {4, 4, "I", T(4)}}},
        BuiltCase{"EpIsAnEntryOfItsOwn", {{I, 0}, {P, 1}, {P, 2}, {EP, 3}, {P, 4}, {I, 5}},
                  {{0, 0, "I", 0}, {1, 1, "P", T(1)}, {2, 2, "P", T(2)}, {3, 3, "0", T(3)}, {4, 4, "P", T(4)},
                   {5, 5, "I", T(5)}}},
        // A custom clock with divisor 0 is forbidden: that header gives no
        // picture and the stream goes on around it.
        BuiltCase{"ClockDivisorZeroIsNoPicture", {{I, 0, 60}, {P, 1, 60}, {P, 2, 60}, {P, 3, 0}, {P, 4, 60}},
                  {{0, 0, "I", 0}, {1, 1, "P", 333'333}, {2, 2, "P", 666'667}, {4, 3, "P", 1'000'000}}},
        // A start code whose PTYPE does not parse is passed over.
        BuiltCase{"BrokenPtypeIsNoPicture", {{I, 0}, {P, 1}, {P, 2}, {P, 3, -1, 0}, {P, 4}},
                  {{0, 0, "I", 0}, {1, 1, "P", T(1)}, {2, 2, "P", T(2)}, {4, 3, "P", T(3)}}}),
    [](const testing::TestParamInfo<BuiltCase>& info) { return std::string(info.param.name); });

}  // namespace
