// Fetching a picture: what the view takes from the engine's record, what it
// refuses, and that its copy stands alone.

#include <gtest/gtest.h>

#include "mainprog/views/mpeg4/tests/mpeg4_view_harness.h"

namespace {

using namespace mpeg4_view_test;

// A filter without the interface and a null filter both give E_FAIL. After a failed Connect the
// view stays usable, and a fetch reports the failure instead of reaching for a decoder.
TEST(Mpeg4ViewFetch, ConnectNeedsTheFrameInformationInterface) {
  ComPtr<FrameInfoDecoder> without(new FrameInfoDecoder(false));
  SettingsStore settings;
  Mpeg4View view;
  EXPECT_EQ(view.Connect(static_cast<IBaseFilter*>(without.Get()), &settings), E_FAIL);
  EXPECT_EQ(view.FetchPictureData(), E_FAIL);
  Mpeg4View unconnected;
  EXPECT_EQ(unconnected.Connect(nullptr, &settings), E_FAIL);
}

// A good picture is fetched first, so the checks show that the failure drops it. The engine's own
// code is not passed on: E_UNEXPECTED comes back as E_FAIL. The block text is still written on
// failure.
TEST(Mpeg4ViewFetch, AFailingEngineLeavesNoPicture) {
  ViewRig rig;
  BuiltFrame frame(2, 2);
  ASSERT_EQ(rig.Show(frame), S_OK);
  rig.decoder->answer = E_UNEXPECTED;
  EXPECT_EQ(rig.view.FetchPictureData(), E_FAIL);
  FrameStatistics stats;
  EXPECT_EQ(rig.view.GetStatistics(&stats), E_POINTER);
  std::string text;
  EXPECT_EQ(rig.view.GetMbInfoText(0, 0, &text), E_FAIL);
  EXPECT_EQ(text, "incorrect block info");
}

// S_FALSE is a success code, so the decoder hands over the null record and the view returns that
// code unchanged.
TEST(Mpeg4ViewFetch, ANullRecordLeavesNoPictureWithTheEnginesResult) {
  ViewRig rig;
  BuiltFrame frame(2, 2);
  ASSERT_EQ(rig.Show(frame), S_OK);
  rig.decoder->record = nullptr;
  rig.decoder->answer = S_FALSE;
  EXPECT_EQ(rig.view.FetchPictureData(), S_FALSE);
  StreamDescription d;
  EXPECT_EQ(rig.view.GetFileInfoText(&d), E_POINTER);
  RECT r;
  // Without a picture the first block's rectangle is returned. With the 2 × 2 picture, pixel 20,
  // 20 would lie in block 1, 1, from 16 to 32.
  EXPECT_EQ(*rig.view.GetMbRect(&r, 20, 20), (RECT{0, 0, 16, 16}));
}

struct RefusedCase {
  const char* what;
  uint32_t width, height;
  bool withArray;
};

class Mpeg4RefusedRecords : public testing::TestWithParam<RefusedCase> {};

TEST_P(Mpeg4RefusedRecords, AreNotCopied) {
  ViewRig rig;
  BuiltFrame frame(2, 2);
  ASSERT_EQ(rig.Show(frame), S_OK);
  // Sets the array pointer before the case may null it. The record is then handed over by hand,
  // since Show would call Record again and restore the pointer.
  frame.Record();
  frame.info.mb_width = GetParam().width;
  frame.info.mb_height = GetParam().height;
  if (!GetParam().withArray) frame.info.macroblocks = nullptr;
  rig.decoder->record = &frame.info;
  EXPECT_EQ(rig.view.FetchPictureData(), E_FAIL);
  EXPECT_EQ(rig.view.RefusedRecords(), 1u);
  FrameStatistics stats;
  EXPECT_EQ(rig.view.GetStatistics(&stats), E_POINTER);
}

// The limit is 256 × 256 = 65536 macroblocks, and 257 × 256 is 65792. The huge case would pass a
// product taken in 32 bits, which wraps round to 1.
INSTANTIATE_TEST_SUITE_P(Records, Mpeg4RefusedRecords,
                         testing::Values(RefusedCase{"zero_width", 0, 2, true}, RefusedCase{"zero_height", 2, 0, true},
                                         RefusedCase{"above_4096_squared", 257, 256, true},
                                         RefusedCase{"huge_both", 0xFFFFFFFF, 0xFFFFFFFF, true},
                                         RefusedCase{"no_array", 2, 2, false}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(Mpeg4ViewFetch, TheLargestPictureIsTaken) {
  ViewRig rig;
  BuiltFrame frame(256, 256);
  EXPECT_EQ(rig.Show(frame), S_OK);
  RECT r;
  // 4095 / 16 is 255, so the last block starts at 255 × 16 = 4080.
  EXPECT_EQ(*rig.view.GetMbRect(&r, 4095, 4095), (RECT{4080, 4080, 4096, 4096}));
}

TEST(Mpeg4ViewFetch, TheCopyStandsAloneOnceTaken) {
  ViewRig rig;
  BuiltFrame frame(2, 1);
  frame.Mb(1, 0).quantiser = 9;
  ASSERT_EQ(rig.Show(frame), S_OK);
  // Changing the value and then emptying the array would both show up if the view still read the
  // engine's memory.
  frame.Mb(1, 0).quantiser = 30;
  frame.mbs.clear();
  frame.mbs.shrink_to_fit();
  FrameStatistics stats;
  ASSERT_EQ(rig.view.GetStatistics(&stats), S_OK);
  EXPECT_EQ(stats.maxQp, 9);
  EXPECT_EQ(stats.mbCount, 2);
}

TEST(Mpeg4ViewFetch, QuarterSampleVectorsAreHalvedShortHeaderOnesAreNot) {
  ViewRig rig;
  BuiltFrame frame(1, 1);
  frame.Mb(0, 0).type = mpeg4dec::MB_INTER;
  frame.Mb(0, 0).forward[0] = {-7, 9};
  frame.info.vol.filled = 1;
  frame.info.vol.quarter_sample = 1;
  ASSERT_EQ(rig.Show(frame), S_OK);
  std::string text;
  ASSERT_EQ(rig.view.GetMbInfoText(0, 0, &text), S_OK);
  // Halving drops the fraction towards zero: -7 gives -3, where a right shift would give -4, and 9
  // gives 4.
  EXPECT_NE(text.find("mv forward   : x:-003 y:0004\n"), std::string::npos) << text;
  // A short-header picture keeps the last layer's flag but codes half samples.
  frame.info.short_header.filled = 1;
  ASSERT_EQ(rig.Show(frame), S_OK);
  ASSERT_EQ(rig.view.GetMbInfoText(0, 0, &text), S_OK);
  EXPECT_NE(text.find("mv forward   : x:-007 y:0009\n"), std::string::npos) << text;
}

}  // namespace
