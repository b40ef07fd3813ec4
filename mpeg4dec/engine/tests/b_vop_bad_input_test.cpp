// Damaged B-VOPs: a future reference with the time of the past one leaves
// direct mode without a temporal distance, and a macroblock type no code
// word gives stops its VOP. Those B-VOPs fail (without dividing by zero) and
// are not shown, and the pictures from the next reference on decode as
// libavcodec decodes them.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mpeg4dec/engine/tests/engine_test_support.h"
#include "mpeg4dec/engine/tests/reference_decoding.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace mpeg4dec_test {
namespace {

// Byte offsets just after the VOP start codes of the stream.
std::vector<size_t> VopStarts(const std::vector<uint8_t>& s) {
  std::vector<size_t> starts;
  for (size_t i = 0; i + 4 < s.size(); ++i)
    if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1 && s[i + 3] == 0xB6) starts.push_back(i + 4);
  return starts;
}

TEST(BVopTiming, EqualReferenceTimesDropTheDirectModeBVopsBetweenThem) {
  std::vector<uint8_t> stream = test_support::ReadTestData("m4d_b2.m4v");
  const std::vector<size_t> vops = VopStarts(stream);
  ASSERT_GE(vops.size(), 4u);
  // The second VOP is the first P-VOP (time 3 of a 25-tick second, 5
  // increment bits): type 01, modulo_time_base 0, marker 1, then the
  // increment across two bytes. Give it the intra VOP's time 0.
  const size_t p = vops[1];
  ASSERT_EQ(stream[p] >> 4, 0b0101);
  ASSERT_EQ(((stream[p] & 0x0F) << 1) | (stream[p + 1] >> 7), 3);
  stream[p] &= 0xF0;
  stream[p + 1] &= 0x7F;
  test_support::TempDir dir;
  const std::string path = dir.Path() + "/equal_times.m4v";
  WriteStreamFile(path, stream);

  std::vector<I420Picture> ours = DecodeWithEngine(stream, 1);
  std::erase_if(ours, [](const I420Picture& pic) { return pic.vopCoded == 0; });
  const std::vector<I420Picture> theirs = DecodeWithLibavcodec(path);
  const std::vector<std::string> intact = ReadFrameMd5(test_support::TestDataPath("m4d_b2.m4v.framemd5"));
  // Both B-VOPs before the first P-VOP are gone.
  ASSERT_EQ(theirs.size() + 2, intact.size());
  ASSERT_EQ(ours.size(), theirs.size());
  for (size_t i = 0; i < ours.size(); ++i)
    ASSERT_EQ(PictureMd5(ours[i]), PictureMd5(theirs[i])) << FirstDifference(static_cast<int>(i), ours[i], theirs[i]);
}

// The first B-VOP of the stream keeps its header (type 10, modulo_time_base
// 0, 5 increment bits, vop_coded, intra_dc_vlc_thr, quantiser, two f_codes)
// and loses every later bit: its first macroblock that reads bits finds
// modb 00 and the mb_type 0000, which no code word has.
TEST(DamagedBVop, AnUndecodableMacroblockTypeDropsTheBVopsUpToTheNextReference) {
  std::vector<uint8_t> stream = test_support::ReadTestData("m4d_b2.m4v");
  const std::vector<size_t> vops = VopStarts(stream);
  size_t b = 0, next = 0;
  for (size_t i = 0; i + 1 < vops.size() && b == 0; ++i)
    if (stream[vops[i]] >> 6 == 2) {
      b = vops[i];
      next = vops[i + 1] - 4;
    }
  ASSERT_GT(b, 0u);
  ASSERT_EQ(stream[b] >> 4, 0b1001);  // B, modulo_time_base 0, marker
  constexpr size_t kHeaderBits = 2 + 1 + 1 + 5 + 1 + 1 + 3 + 5 + 3 + 3;
  const size_t firstByte = b + kHeaderBits / 8;
  stream[firstByte] &= static_cast<uint8_t>(0xFF00 >> (kHeaderBits % 8));
  std::fill(stream.begin() + static_cast<ptrdiff_t>(firstByte + 1), stream.begin() + static_cast<ptrdiff_t>(next), 0);

  std::vector<I420Picture> ours = DecodeWithEngine(stream, 1);
  std::erase_if(ours, [](const I420Picture& pic) { return pic.vopCoded == 0; });
  std::vector<std::string> intact = ReadFrameMd5(test_support::TestDataPath("m4d_b2.m4v.framemd5"));
  // The first B-VOP is shown second; the driver skips the B-VOP after it
  // too, until a reference decodes again.
  intact.erase(intact.begin() + 1, intact.begin() + 3);
  ASSERT_EQ(ours.size(), intact.size());
  for (size_t i = 0; i < ours.size(); ++i) EXPECT_EQ(PictureMd5(ours[i]), intact[i]) << "picture " << i;
}

}  // namespace
}  // namespace mpeg4dec_test
