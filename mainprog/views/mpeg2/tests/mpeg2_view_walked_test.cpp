// The MPEG-2 view on tables the decoder's own macroblock walker made from
// streams written bit by bit: a P field pair (field, 16x8 and dual-prime
// prediction) and a P frame picture of an interlaced sequence, which no
// encoder at hand writes.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "mainprog/views/mpeg2/tests/mpeg2_view_harness.h"
#include "outside/ostrevin/mpeg2_walker.h"
#include "outside/ostrevin/tests/mpeg2_coded_pictures.h"
#include "outside/ostrevin/tests/mpeg2_sample_streams.h"

namespace {

using namespace mpeg2_view_test;
using Calls = std::vector<std::string>;

// Walks coded pictures `first` .. `last` of `stream` into one table, as the
// decoder fills a field pair's record.
std::vector<Mpeg2MbInfo> Walk(const std::vector<uint8_t>& stream, size_t first, size_t last) {
  const std::vector<ostrevin_test::CodedPicture> pictures = ostrevin_test::SplitCodedPictures(stream);
  std::vector<Mpeg2MbInfo> mbs;
  int slices = 0;
  for (size_t i = first; i <= last && i < pictures.size(); ++i) {
    const ostrevin_test::CodedPicture& p = pictures[i];
    const size_t offset = mbs.size();
    mbs.resize(offset + size_t(p.params.width_mbs) * size_t(p.params.height_mbs));
    const ostrevin::Mpeg2WalkResult r =
        ostrevin::WalkMpeg2Picture(p.params, stream.data() + p.begin, p.end - p.begin, mbs.data() + offset, slices);
    EXPECT_EQ(r.errors, 0);
    slices += r.slices;
  }
  return mbs;
}

std::string VectorLine(const char* label, const int32_t (&v)[2]) {
  return fmt::format("{}: x:{:04d} y:{:04d}\n", label, v[0], v[1]);
}

TEST(Mpeg2ViewWalked, FieldPairShownAsPairsWithItsMotionTypes) {
  BuiltPicture pair(3, 4, 1);
  pair.info.sequence_header.vertical_size_value = 64;
  pair.mbs = Walk(ostrevin_test::FieldPairStream(), 1, 2);
  ASSERT_EQ(pair.mbs.size(), 12u);
  ViewRig rig;
  ASSERT_EQ(rig.Show(pair), S_OK);
  const Mpeg2Colors c = rig.settings.Current()->m_mpeg2Colors;

  // Row r of the first field at 32r, the second field's 16 below.
  const std::string first = rig.Text(0, 0), second = rig.Text(0, 16);
  EXPECT_NE(first.find("position          : 0x0 (0x0) [0]\n"), std::string::npos);
  EXPECT_NE(second.find("position          : 0x2 (0x32) [6]\n"), std::string::npos);
  // Field prediction of a field picture: one vector.
  EXPECT_NE(first.find("motion type       : MC_FRAME\n" + VectorLine("mv forward        ", pair.mbs[0].forward)),
            std::string::npos)
      << first;
  // Dual prime: the forward vector on both lines.
  const std::string dual = rig.Text(32, 0);
  EXPECT_NE(dual.find("motion type       : MC_DMV\n" + VectorLine("mv forward (top)  ", pair.mbs[2].forward) +
                      VectorLine("           (bot)  ", pair.mbs[2].forward)),
            std::string::npos)
      << dual;
  // 16x8 prediction: a vector pair.
  const std::string halves = rig.Text(0, 32);
  EXPECT_NE(halves.find("motion type       : MC_FIELD\n" + VectorLine("mv forward (top)  ", pair.mbs[3].forward) +
                        VectorLine("           (bot)  ", pair.mbs[3].forward_bottom)),
            std::string::npos)
      << halves;

  // Vectors in the pair arrangement: undivided, 16x8 pairs left out.
  const std::string single = "SetPen " + Hex(c.m_clrFrwFrame) + " 0", dmv = "SetPen " + Hex(c.m_clrDMVTopField) + " 0";
  Calls expected;
  std::string pen;
  auto draw = [&](const std::string& p, int mb, int x, int y) {
    if (p != pen) expected.push_back(pen = p);
    const Mpeg2MbInfo& m = pair.mbs[size_t(mb)];
    expected.push_back(fmt::format("MoveTo {} {}", x, y));
    expected.push_back(fmt::format("LineTo {} {}", x + m.forward[0] / 2, y + m.forward[1] / 2));
  };
  for (int field = 0; field < 2; ++field) {
    draw(single, 6 * field, 0, 16 * field);
    draw(single, 6 * field + 1, 16, 16 * field);
    draw(dmv, 6 * field + 2, 32, 16 * field);
  }
  for (int field = 0; field < 2; ++field) {
    draw(single, 6 * field + 4, 16, 32 + 16 * field);
    draw(single, 6 * field + 5, 32, 32 + 16 * field);
  }
  EXPECT_EQ(rig.Drawn([](AppSettings& s) { s.m_bMbMVectorsVisible = 1; }), expected);
}

TEST(Mpeg2ViewWalked, InterlacedFramePictureInSolidFieldsSplitsItsFieldVectorsByHalf) {
  BuiltPicture frame(3, 2);
  frame.info.picture_header.picture_coding_type = 2;
  frame.mbs = Walk(ostrevin_test::FramePicturesStream(), 1, 1);
  ASSERT_EQ(frame.mbs.size(), 6u);
  ASSERT_EQ(frame.mbs[0].modes & kMpeg2MbMotionTypeMask, kMotion1);
  ASSERT_EQ(frame.mbs[1].modes & kMpeg2MbMotionTypeMask, kMotion3);
  ViewRig rig;
  rig.Settings([](AppSettings& s) { s.m_eInterlaceView = 1; });
  ASSERT_EQ(rig.Show(frame), S_OK);
  const Mpeg2Colors c = rig.settings.Current()->m_mpeg2Colors;
  const Mpeg2MbInfo& field = frame.mbs[0];
  // The lower half describes the same macroblock.
  EXPECT_EQ(rig.Text(0, 0), rig.Text(0, 16 + 3));
  EXPECT_NE(rig.Text(0, 0).find("motion type       : MC_FIELD\n" + VectorLine("mv forward (top)  ", field.forward) +
                                VectorLine("           (bot)  ", field.forward_bottom)),
            std::string::npos);
  const Calls drawn = rig.Drawn([](AppSettings& s) { s.m_bMbMVectorsVisible = 1; });
  // The field-predicted macroblock: its top vector above, its bottom one
  // in the lower half, vertical components halved for the half-height rows.
  const std::string top = "SetPen " + Hex(c.m_clrFrwTopField) + " 0";
  const std::string bottom = "SetPen " + Hex(c.m_clrFrwBotField) + " 0";
  ASSERT_GE(drawn.size(), 3u);
  EXPECT_EQ(Calls(drawn.begin(), drawn.begin() + 3),
            (Calls{top, "MoveTo 0 0", fmt::format("LineTo {} {}", field.forward[0] / 2, field.forward[1] / 2 / 2)}));
  const auto lower = std::find(drawn.begin(), drawn.end(), bottom);
  ASSERT_NE(lower, drawn.end());
  EXPECT_EQ(Calls(lower, lower + 3), (Calls{bottom, "MoveTo 0 16",
                                            fmt::format("LineTo {} {}", field.forward_bottom[0] / 2,
                                                        16 + field.forward_bottom[1] / 2 / 2)}));
  EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "SetPen " + Hex(c.m_clrDMVTopField) + " 0"), 2);
  // Types: the field-predicted macroblock's line at half the 8-pixel band.
  const Calls types = rig.Drawn([](AppSettings& s) { s.m_bMbTypesVisible = 1; });
  EXPECT_NE(std::find(types.begin(), types.end(), "MoveTo 0 4"), types.end());
  EXPECT_NE(std::find(types.begin(), types.end(), "MoveTo 0 20"), types.end());
}

}  // namespace
