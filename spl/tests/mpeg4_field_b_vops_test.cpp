// Which B-VOPs of an interlaced layer are shown: the frame period of field
// direct mode comes from the first B-VOP after each layer header; a B-VOP
// whose distances in that period leave it no field after its past
// reference, or none before its future one, shows nothing.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "spl/mpeg4/mpeg4_field_b_vops.h"

namespace {

// One VOP header in stream order: 'L' a layer header, 'C' a container's
// copy of its configuration, else the VOP's type and its time in ticks.
struct Vop {
  char type;
  int64_t ticks;
};

struct FieldCase {
  const char* name;
  bool interlaced;
  std::vector<Vop> vops;
  std::vector<int64_t> unshown;  // times of the B-VOPs not shown
};

void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

// An encode of one B-VOP per reference from a 25 frames/s source that lost
// every fifth frame, with a layer header before each I-VOP (one tick a
// frame): FFmpeg shows 20 of its 24 VOPs. The first group's first B-VOP
// lies one frame from its past reference, the second group's two (frame 13
// was lost), and in a period of two ticks B-VOPs 16, 19, 21 and 26 round
// onto a reference.
const std::vector<Vop> kLostEveryFifth = {
    {'L', 0},  {'I', 0},  {'P', 2},  {'B', 1},  {'P', 5},  {'B', 4},  {'P', 7},  {'B', 6},  {'P', 10},
    {'B', 9},  {'P', 12}, {'B', 11}, {'L', 0},  {'I', 15}, {'B', 14}, {'P', 17}, {'B', 16}, {'P', 20},
    {'B', 19}, {'P', 22}, {'B', 21}, {'P', 25}, {'B', 24}, {'P', 27}, {'B', 26}, {'L', 0},  {'I', 29}};

// The same at 29.97 frames/s (1001 ticks a frame).
std::vector<Vop> Scaled(const std::vector<Vop>& vops, int64_t ticksPerFrame) {
  std::vector<Vop> scaled = vops;
  for (Vop& v : scaled) v.ticks *= ticksPerFrame;
  return scaled;
}

// The layer headers after the first as copies of the configuration.
std::vector<Vop> Copies(const std::vector<Vop>& vops) {
  std::vector<Vop> copied = vops;
  bool first = true;
  for (Vop& v : copied)
    if (v.type == 'L') {
      if (!first) v.type = 'C';
      first = false;
    }
  return copied;
}

const FieldCase kCases[] = {
    {"LostEveryFifth", true, kLostEveryFifth, {16, 19, 21, 26}},
    {"LostEveryFifthAt29_97", true, Scaled(kLostEveryFifth, 1001), {16016, 19019, 21021, 26026}},
    {"Progressive", false, kLostEveryFifth, {}},
    // The layer header in the configuration only (read once), copies of it
    // before the sync samples: the first group's period of one frame holds.
    {"ConfigurationCopies", true, Copies(kLostEveryFifth), {}},
    // Nothing lost: the period is one frame, every B-VOP is shown.
    {"NothingLost",
     true,
     {{'L', 0}, {'I', 0}, {'P', 2}, {'B', 1}, {'P', 4}, {'B', 3}, {'L', 0}, {'I', 6}, {'B', 5}, {'P', 8}, {'B', 7}},
     {}},
    // Two B-VOPs, the first two frames from its past reference: the period
    // is two frames; the second B-VOP rounds onto its future reference, the
    // next group's do not.
    {"TwoBVopsAfterALoss", true, {{'L', 0}, {'I', 0}, {'P', 4}, {'B', 2}, {'B', 3}, {'P', 7}, {'B', 5}, {'B', 6}}, {3}},
    // Damaged times: a B-VOP at its past reference's time, or after its
    // future one.
    {"BVopOnItsPastReference", true, {{'L', 0}, {'I', 0}, {'P', 2}, {'B', 1}, {'P', 4}, {'B', 2}}, {2}},
    {"BVopPastItsFutureReference", true, {{'L', 0}, {'I', 0}, {'P', 2}, {'B', 1}, {'P', 4}, {'B', 5}}, {5}},
    // Before two references no B-VOP is left out.
    {"LeadingBVop", true, {{'L', 0}, {'I', 5}, {'B', 5}, {'P', 6}}, {}},
};

class FieldBVops : public testing::TestWithParam<FieldCase> {};

TEST_P(FieldBVops, ShowsTheBVopsWithAFieldFromEachReference) {
  const FieldCase& c = GetParam();
  SPL_MPEG4::FieldBVops field;
  std::vector<int64_t> unshown;
  for (const Vop& v : c.vops) {
    if (v.type == 'L' || v.type == 'C') {
      if (v.type == 'L') field.OnLayer(c.interlaced);
      else field.OnRepeatedLayer(c.interlaced);
      continue;
    }
    const bool shown = field.Shown(v.type == 'B', v.ticks);
    if (v.type != 'B') {
      EXPECT_TRUE(shown) << "reference at " << v.ticks;
    }
    if (!shown) unshown.push_back(v.ticks);
  }
  EXPECT_EQ(unshown, c.unshown);
}

INSTANTIATE_TEST_SUITE_P(Layers, FieldBVops, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

TEST(FieldFramesBetween, RoundsEachTimeToItsNearestFrameHalvesAwayFromZero) {
  EXPECT_EQ(SPL_MPEG4::FramesBetween(12, 15, 2), 2);  // 6 to 7.5 -> 8
  EXPECT_EQ(SPL_MPEG4::FramesBetween(15, 16, 2), 0);  // 7.5 -> 8 to 8
  EXPECT_EQ(SPL_MPEG4::FramesBetween(-3, 0, 2), 2);   // -1.5 -> -2 to 0
  EXPECT_EQ(SPL_MPEG4::FramesBetween(0, 5, 0), 5);    // no period: one tick
}

}  // namespace
