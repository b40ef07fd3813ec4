// The MacroblockInfo records of decoded pictures: types and quantisers as
// libavcodec reports them, vectors as it exports them, and the record rules
// of not-coded pictures.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "mpeg4dec/engine/records/macroblock_records.h"
#include "mpeg4dec/engine/tests/reference_decoding.h"
#include "tests/support/bit_writer.h"
#include "tests/support/test_data.h"

namespace mpeg4dec_test {
namespace {

using namespace mpeg4dec;

// One macroblock cell of FILE.mbinfo.txt.
struct ReportedMacroblock {
  int quantiser;
  char type;       // S skipped, > forward, < backward, X interpolated, D direct, d direct skipped, i intra, A intra with AC prediction,
                   // G warped (global motion), g warped and not coded
  char partition;  // + four vectors
};

std::vector<std::vector<ReportedMacroblock>> ReadMbInfo(const std::string& path) {
  std::vector<std::vector<ReportedMacroblock>> pictures;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("type:", 0) == 0) {
      pictures.emplace_back();
      continue;
    }
    if (pictures.empty()) continue;
    for (size_t i = 0; i + 4 <= line.size(); i += 5)
      pictures.back().push_back({std::stoi(line.substr(i, 2)), line[i + 2], line[i + 3]});
  }
  return pictures;
}

char TypeLetter(const MacroblockInfo& mb) {
  switch (mb.type) {
    case MB_SKIP: return 'S';
    case MB_INTER: case MB_INTER_Q: case MB_INTER_4MV: case MB_FORWARD: case MB_FORWARD_Q: return '>';
    case MB_BACKWARD: case MB_BACKWARD_Q: return '<';
    case MB_INTERPOLATE: case MB_INTERPOLATE_Q: return 'X';
    case MB_DIRECT: case MB_DIRECT_4MV: return 'D';
    case MB_INTRA: case MB_INTRA_Q: return mb.ac_pred_flag ? 'A' : 'i';
    default: return '?';
  }
}

class ReportedTypes : public testing::TestWithParam<const char*> {};

TEST_P(ReportedTypes, TypeQuantiserAndFourVectorsOfEveryMacroblockMatchLibavcodec) {
  const std::string file = GetParam();
  const auto reported = ReadMbInfo(test_support::TestDataPath(file + ".mbinfo.txt"));
  std::vector<I420Picture> ours = DecodeWithEngine(test_support::ReadTestData(file), 1);
  // libavcodec prints nothing for a not-coded VOP, and in a stream with
  // B-VOPs it prints a picture's types only once a later one is out, so the
  // last pictures of such a stream go unprinted.
  std::erase_if(ours, [](const I420Picture& p) { return p.vopCoded == 0; });
  const bool bVops = std::any_of(ours.begin(), ours.end(), [](const I420Picture& p) { return p.codingType == 2; });
  ASSERT_GE(ours.size(), reported.size());
  ASSERT_LE(ours.size() - reported.size(), bVops ? 2u : 0u);
  for (size_t p = 0; p < reported.size(); ++p) {
    ASSERT_EQ(ours[p].macroblocks.size(), reported[p].size()) << "picture " << p;
    for (size_t m = 0; m < reported[p].size(); ++m) {
      const MacroblockInfo& mb = ours[p].macroblocks[m];
      const ReportedMacroblock& r = reported[p][m];
      const bool fourMv = mb.type == MB_INTER_4MV || mb.type == MB_DIRECT_4MV;
      // A skipped direct macroblock is a skipped one in the record, whatever
      // its co-located macroblock held.
      const bool skippedDirect = r.type == 'd';
      // The record has no type of its own for a warped macroblock: it is an
      // inter or a skipped one.
      const char type = skippedDirect || r.type == 'g' ? 'S' : r.type == 'G' ? '>' : r.type;
      ASSERT_EQ(std::make_tuple(TypeLetter(mb), fourMv, mb.quantiser),
                std::make_tuple(type, r.partition == '+' && !skippedDirect, r.quantiser))
          << "picture " << p << ", macroblock " << m;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ReportedTypes,
                         testing::Values("m4d_intra_q2.m4v", "m4d_intra_q3_aic.m4v", "m4d_sp_ip.m4v",
                                         "m4d_packets.m4v", "m4d_mv4_rd.m4v", "m4d_mpeg_quant.m4v",
                                         "m4d_fast_motion.m4v", "m4d_odd_358x262.m4v", "m4d_h263_qcif_gob.263",
                                         "m4d_h263_cif_2_gob.263", "m4d_h263_16cif_2.263", "m4d_h263p_custom.263",
                                         "m4d_b2.m4v", "m4d_b2_mv4.m4v", "m4d_qpel_p.m4v", "m4d_qpel_b2.m4v",
                                         "m4d_xvid_b2.m4v", "m4d_partitioned.m4v", "m4d_partitioned_b2.m4v",
                                         "m4d_bframes_packets.m4v", "m4d_h263_obmc.263", "m4d_gmc_p.m4v",
                                         "m4d_gmc_b2.m4v", "m4d_gmc_qpel.m4v"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// FILE.mvs.csv: picture, block width and height, top-left sample, vector in half samples.
class ExportedVectors : public testing::TestWithParam<const char*> {};

TEST_P(ExportedVectors, EveryBlockVectorMatchesTheOneLibavcodecExports) {
  const std::string file = GetParam();
  const std::vector<I420Picture> ours = DecodeWithEngine(test_support::ReadTestData(file), 1);
  std::ifstream in(test_support::TestDataPath(file + ".mvs.csv"));
  std::string line;
  std::getline(in, line);
  int rows = 0;
  while (std::getline(in, line)) {
    std::istringstream cells(line);
    int picture, w, h, x, y, mx, my;
    char comma;
    cells >> picture >> comma >> w >> comma >> h >> comma >> x >> comma >> y >> comma >> mx >> comma >> my;
    ASSERT_LT(static_cast<size_t>(picture), ours.size());
    const I420Picture& p = ours[static_cast<size_t>(picture)];
    const int mbWidth = (p.width + 15) / 16;
    const MacroblockInfo& mb = p.macroblocks[static_cast<size_t>((y / 16) * mbWidth + x / 16)];
    const int block = w == 8 ? ((y % 16) / 8) * 2 + (x % 16) / 8 : 0;
    const MacroblockVector v = mb.type == MB_SKIP ? MacroblockVector{0, 0} : mb.forward[block];
    ASSERT_EQ(std::make_pair(v.x, v.y), std::make_pair(mx, my)) << "picture " << picture << " block at " << x << "," << y;
    ++rows;
  }
  EXPECT_GT(rows, 0);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ExportedVectors,
                         testing::Values("m4d_mv4_rd.m4v", "m4d_mpeg_quant.m4v", "m4d_fast_motion.m4v",
                                         "m4d_odd_358x262.m4v", "m4d_h263_cif_2.263", "m4d_h263_16cif_2_gob.263",
                                         "m4d_h263p_custom.263"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// GOB headers on QCIF pictures: the records run in raster order, eleven to
// a row, so a GOB header that opens the second row raises the packet number
// at record 11 and nowhere inside a row.
TEST(MacroblockRecords, AQcifPictureHasOneRecordPerMacroblockInRasterOrder) {
  const std::vector<I420Picture> ours = DecodeWithEngine(test_support::ReadTestData("m4d_h263_qcif_gob.263"), 1);
  ASSERT_FALSE(ours.empty());
  int secondRowOpensAGob = 0;
  for (const I420Picture& p : ours) {
    ASSERT_EQ(p.macroblocks.size(), 99u);
    for (size_t i = 1; i < 99; ++i) {
      const int rise = p.macroblocks[i].packet_number - p.macroblocks[i - 1].packet_number;
      ASSERT_TRUE(rise == 0 || (rise == 1 && i % 11 == 0)) << "record " << i;
    }
    secondRowOpensAGob += p.macroblocks[10].packet_number == 0 && p.macroblocks[11].packet_number == 1;
  }
  EXPECT_GT(secondRowOpensAGob, 0);
}

// The first macroblock of every video packet of one VOP's bytes: the
// macroblock_number after each resync marker (a byte-aligned run of 16 to 22
// zeros and a one; start codes have 23 zeros), for a CIF layer's 9 bits.
std::vector<int> PacketStartsInVop(const std::vector<uint8_t>& bytes, size_t begin, size_t end) {
  auto bit = [&](size_t at) { return at / 8 < end ? (bytes[at / 8] >> (7 - at % 8)) & 1 : 0; };
  std::vector<int> starts = {0};
  for (size_t byte = begin + 4; byte < end; ++byte) {
    size_t at = 8 * byte, zeros = 0;
    while (zeros < 23 && bit(at + zeros) == 0) ++zeros;
    if (zeros < 16 || zeros > 22) continue;
    int number = 0;
    for (size_t i = 1; i <= 9; ++i) number = number * 2 + bit(at + zeros + i);
    starts.push_back(number);
  }
  return starts;
}

// ffmpeg sizes the packets of data-partitioned VOPs by their first partition
// alone, so its I-VOPs hold few resync markers and its P-VOPs none; its
// B-VOPs, never partitioned, one about every 1,000 bytes. A B-VOP packet may
// begin at macroblocks copied without bits (their co-located macroblock was
// not coded): they belong to it as its header says, and a last packet of
// such macroblocks alone is a packet too.
TEST(MacroblockRecords, EveryVideoPacketStartsAtTheMacroblockItsHeaderNames) {
  const std::vector<uint8_t> bytes = test_support::ReadTestData("es_mpeg4_dp.m4v");
  const auto frames = test_support::ReadCsv("es_mpeg4_dp.m4v.frames.csv");  // display order, header first
  const std::vector<I420Picture> ours = DecodeWithEngine(bytes, 1);
  ASSERT_EQ(ours.size() + 1, frames.size());
  int markersInPVops = 0, bPacketsOverCopiedMacroblocks = 0;
  for (size_t i = 0; i < ours.size(); ++i) {
    const size_t pos = std::stoul(frames[i + 1][3]), size = std::stoul(frames[i + 1][4]);
    const std::vector<int> want = PacketStartsInVop(bytes, pos, pos + size);
    std::vector<int> got;
    const std::vector<MacroblockInfo>& mbs = ours[i].macroblocks;
    for (size_t m = 0; m < mbs.size(); ++m) {
      if (m == 0 || mbs[m].packet_number != mbs[m - 1].packet_number) got.push_back(static_cast<int>(m));
      ASSERT_EQ(mbs[m].packet_number, static_cast<int>(got.size()) - 1) << "picture " << i << " record " << m;
    }
    ASSERT_EQ(got, want) << "picture " << i << ", " << frames[i + 1][1] << "-VOP";
    if (frames[i + 1][1] == "P") markersInPVops += static_cast<int>(want.size()) - 1;
    if (frames[i + 1][1] != "B") continue;
    for (size_t k = 1; k < want.size(); ++k)
      bPacketsOverCopiedMacroblocks += mbs[static_cast<size_t>(want[k])].bits == 0;
  }
  EXPECT_EQ(markersInPVops, 0);
  EXPECT_GT(bPacketsOverCopiedMacroblocks, 0) << "no packet starts at a macroblock copied without bits";
}

// The stream's intra VOP, then a P-VOP with vop_coded 0.
TEST(MacroblockRecords, ANotCodedVopCopiesItsReferenceAndZeroesEveryRecord) {
  const std::vector<uint8_t> fixture = test_support::ReadTestData("m4d_sp_ip.m4v");
  size_t second = 0;
  for (size_t i = 0, vops = 0; i + 3 < fixture.size(); ++i)
    if (fixture[i] == 0 && fixture[i + 1] == 0 && fixture[i + 2] == 1 && fixture[i + 3] == 0xB6 && ++vops == 2) {
      second = i;
      break;
    }
  ASSERT_GT(second, 0u);
  std::vector<uint8_t> stream(fixture.begin(), fixture.begin() + static_cast<ptrdiff_t>(second));
  test_support::BitWriter w;
  // P, modulo_time_base 0, marker, increment 1 in 5 bits (resolution 25), marker, vop_coded 0, stuffing.
  w.StartCode(0xB6).Bits(1, 2).Bit(false).Bit(true).Bits(1, 5).Bit(true).Bit(false).Bit(false).AlignOnes();
  const std::vector<uint8_t> notCoded = w.Take();
  stream.insert(stream.end(), notCoded.begin(), notCoded.end());
  const std::vector<I420Picture> ours = DecodeWithEngine(stream, 1);
  ASSERT_EQ(ours.size(), 2u);
  EXPECT_EQ(PictureMd5(ours[1]), PictureMd5(ours[0]));
  ASSERT_EQ(ours[1].macroblocks.size(), 396u);
  const MacroblockInfo zero{};
  for (const MacroblockInfo& mb : ours[1].macroblocks) ASSERT_EQ(std::memcmp(&mb, &zero, sizeof mb), 0);
  EXPECT_NE(ours[0].macroblocks[0].quantiser, 0);
}

struct TypeCodeCase {
  const char* name;
  int32_t codingType, codingMode;
  bool fourMv, skipped;
  int32_t code;
};

class TypeCode : public testing::TestWithParam<TypeCodeCase> {};

TEST_P(TypeCode, FollowsTheCodingTypeModeFourVectorsAndSkip) {
  const TypeCodeCase& c = GetParam();
  EXPECT_EQ(MacroblockTypeCode(c.codingType, c.codingMode, c.fourMv, c.skipped), c.code);
}

INSTANTIATE_TEST_SUITE_P(
    Records, TypeCode,
    testing::Values(TypeCodeCase{"IntraInAnIVop", 0, kIntra, false, false, MB_INTRA},
                    TypeCodeCase{"IntraWithDquantInAnIVop", 0, kIntraQ, false, false, MB_INTRA_Q},
                    TypeCodeCase{"SkipDoesNotApplyInAnIVop", 0, kIntra, false, true, MB_INTRA},
                    TypeCodeCase{"InterInAPVop", 1, kInter, false, false, MB_INTER},
                    TypeCodeCase{"InterWithDquantInAnSVop", 3, kInterQ, false, false, MB_INTER_Q},
                    TypeCodeCase{"FourVectorsOfAnInterMacroblock", 1, kInter, true, false, MB_INTER_4MV},
                    TypeCodeCase{"FourVectorsWithDquant", 1, kInterQ, true, false, MB_INTER_4MV},
                    TypeCodeCase{"IntraOfAPVop", 1, kIntraQ, false, false, MB_INTRA_Q},
                    TypeCodeCase{"SkippedOverridesTheMode", 1, kInter, false, true, MB_SKIP},
                    TypeCodeCase{"NoCodeForAnH263PbPicture", 4, kInter, false, false, -1}),
    [](const testing::TestParamInfo<TypeCodeCase>& info) { return std::string(info.param.name); });

TEST(MacroblockRecords, IntraMacroblocksZeroEveryVectorWordAndOneVectorWritesOnlyBlockZero) {
  MacroblockInfo info{};
  for (MacroblockVector& v : info.forward) v = {7, 7};
  MbVectorSet vectors;
  vectors.fill(MotionVector{3, -5});
  FillMacroblockVectors(info, MB_INTER, false, vectors);
  EXPECT_EQ(info.forward[0].x, 3);
  EXPECT_EQ(info.forward[1].x, 7);
  FillMacroblockVectors(info, MB_INTRA, false, vectors);
  for (const MacroblockVector& v : info.forward) EXPECT_EQ(v.x | v.y, 0);
  vectors[4] = {-9, 11};
  FillMacroblockVectors(info, MB_INTER_4MV, true, vectors);
  EXPECT_EQ(info.forward[3].x, -9);
  EXPECT_EQ(info.forward[3].y, 11);
}

}  // namespace
}  // namespace mpeg4dec_test
