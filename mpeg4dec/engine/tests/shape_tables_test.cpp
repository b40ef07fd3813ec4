// The decoder's shape tables against the test encoder's own copies, made
// apart from the same data: every I-VOP context gives each bab_type one of
// the three words, and the CAE and up-sampling tables agree entry by entry.
#include <algorithm>
#include <array>
#include <string>

#include <gtest/gtest.h>

#include "mpeg4dec/engine/standard_tables.h"
#include "mpeg4dec/engine/tests/shape_encoder_tables.h"

namespace mpeg4dec_test {
namespace {

using namespace mpeg4dec;
namespace t = shape_tables;

TEST(ShapeTables, EveryIntraContextGivesEachBabTypeOneWord) {
  const char* const words[3] = {"1", "01", "001"};
  for (int context = 0; context < 81; ++context) {
    std::array<int, 3> types{};
    for (int code = 0; code < 3; ++code) types[static_cast<size_t>(code)] = BabTypeIByCode[context][code];
    std::array<int, 3> sorted = types;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::array<int, 3>{0, 1, 2})) << "context " << context;
    for (int code = 0; code < 3; ++code)
      EXPECT_EQ(std::string(t::kBabIWord[context][types[static_cast<size_t>(code)]]), words[code]) << context;
  }
}

TEST(ShapeTables, CaeAndUpsamplingTablesMatchTheEncodersCopies) {
  for (int i = 0; i < 1024; ++i) EXPECT_EQ(CaeIntraProbability[i], t::kIntraP0[i]) << i;
  for (int i = 0; i < 512; ++i) EXPECT_EQ(CaeInterProbability[i], t::kInterP0[i]) << i;
  for (int i = 0; i < 256; ++i) EXPECT_EQ(UpsampleThreshold[i], t::kUpThreshold[i]) << i;
  for (int p = 0; p < 4; ++p)
    for (int k = 0; k < 8; ++k)
      for (int d = 0; d < 2; ++d) EXPECT_EQ(UpsampleContextOffsets[p][k][d], t::kUpOuter[p][k][d]);
  // Probabilities are of a 0 in 1/65536 and never certain.
  for (uint16_t p : CaeIntraProbability) EXPECT_GT(p, 0);
  for (uint16_t p : CaeInterProbability) EXPECT_GT(p, 0);
}

}  // namespace
}  // namespace mpeg4dec_test
