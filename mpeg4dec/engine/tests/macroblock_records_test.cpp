// The MacroblockInfo records of decoded pictures: types and quantisers as
// libavcodec reports them, vectors as it exports them, and the record rules
// of not-coded pictures.
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "mpeg4dec/engine/records/macroblock_records.h"
#include "mpeg4dec/engine/tests/reference_decoding.h"
#include "tests/support/test_data.h"

namespace mpeg4dec_test {
namespace {

using namespace mpeg4dec;

// One macroblock cell of FILE.mbinfo.txt.
struct ReportedMacroblock {
  int quantiser;
  char type;       // S skipped, > forward, i intra, A intra with AC prediction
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
    case MB_INTER: case MB_INTER_Q: case MB_INTER_4MV: return '>';
    case MB_INTRA: case MB_INTRA_Q: return mb.ac_pred_flag ? 'A' : 'i';
    default: return '?';
  }
}

class ReportedTypes : public testing::TestWithParam<const char*> {};

TEST_P(ReportedTypes, TypeQuantiserAndFourVectorsOfEveryMacroblockMatchLibavcodec) {
  const std::string file = GetParam();
  const auto reported = ReadMbInfo(test_support::TestDataPath(file + ".mbinfo.txt"));
  const std::vector<I420Picture> ours = DecodeWithEngine(test_support::ReadTestData(file), 1);
  ASSERT_EQ(ours.size(), reported.size());
  for (size_t p = 0; p < ours.size(); ++p) {
    ASSERT_EQ(ours[p].macroblocks.size(), reported[p].size()) << "picture " << p;
    for (size_t m = 0; m < reported[p].size(); ++m) {
      const MacroblockInfo& mb = ours[p].macroblocks[m];
      const ReportedMacroblock& r = reported[p][m];
      const bool fourMv = mb.type == MB_INTER_4MV;
      ASSERT_EQ(std::make_tuple(TypeLetter(mb), fourMv, mb.quantiser), std::make_tuple(r.type, r.partition == '+', r.quantiser))
          << "picture " << p << ", macroblock " << m;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ReportedTypes,
                         testing::Values("m4d_intra_q2.m4v", "m4d_intra_q3_aic.m4v", "m4d_sp_ip.m4v",
                                         "m4d_packets.m4v", "m4d_mv4_rd.m4v", "m4d_mpeg_quant.m4v",
                                         "m4d_fast_motion.m4v", "m4d_odd_358x262.m4v", "m4d_h263_qcif_gob.263",
                                         "m4d_h263_cif_2_gob.263", "m4d_h263_16cif_2.263", "m4d_h263p_custom.263"),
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

}  // namespace
}  // namespace mpeg4dec_test
