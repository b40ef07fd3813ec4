// The main dialog on a real X server over the real engine: every picture
// of three streams stepped through in stream and in display order, its six
// fields and its type picture against FFmpeg's packet and frame lists.

#include "mainprog/backend/statistics_texts.h"
#include "mainprog/shell/maindlg/command_ids.h"
#include "mainprog/shell/mainwnd/tests/main_dialog_xvfb_fixture.h"
#include "mainprog/shell/tests/screenshot.h"

namespace pelisk_xvfb {
namespace {

class FieldsOnX : public MainDialogOnX {
 protected:
  // Steps with "|>" from the first picture to the last; `order` lists the
  // pictures' stream places in the order they must show.
  void StepThrough(const std::vector<ExpectedPicture>& pictures, const std::vector<size_t>& order);
};

void FieldsOnX::StepThrough(const std::vector<ExpectedPicture>& pictures, const std::vector<size_t>& order) {
  CVantopelDlg& dialog = *dialog_;
  FieldsOnX& test = *this;
  const std::string duration = " / " + FormatReferenceTime(dialog.Bridge().Navigator().Duration());
  for (size_t step = 0; step < order.size(); ++step) {
    const size_t i = order[step];
    const ExpectedPicture& p = pictures[i];
    const std::string stream = FormatGroupedInt(static_cast<int32_t>(i));
    const std::string display = FormatGroupedInt(p.display);
    ASSERT_TRUE(pelisk_test::Spin(
        [&] { return test.Field(1007) == stream && test.Field(1006) == display; }, 10000))
        << "step " << step << ": picture " << i << " never shown; at " << test.Field(1007);
    EXPECT_EQ(test.Field(1011), FormatGroupedInt(p.gop)) << i;
    EXPECT_EQ(test.Field(1009), FormatGroupedInt(p.size)) << i;
    EXPECT_EQ(test.Field(1008), FormatReferenceTime(p.time) + duration) << i;
    EXPECT_EQ(test.Field(1010), FormatHex64(p.offset)) << i;
    EXPECT_EQ(test.TypePicture(), TypePictureOf(p.type)) << i;
    dialog.RunCommand(pelisk_cmd::kNextFrame);
  }
}

TEST_P(FieldsOnX, StreamOrderShowsEveryPictureWithFFmpegsNumbersSizeTimeOffsetAndType) {
  AppSettings settings;
  settings.m_eNavigationMode = 1;
  ASSERT_TRUE(Open(settings));
  const std::vector<ExpectedPicture> pictures = ExpectedPictures(GetParam());
  ASSERT_EQ(dialog_->Bridge().Navigator().GetFrameCount(), static_cast<int32_t>(pictures.size()));
  // The duration is one frame time past the last picture's time.
  int64_t last = 0;
  for (const ExpectedPicture& p : pictures) last = std::max(last, p.time);
  EXPECT_EQ(dialog_->Bridge().Navigator().Duration(), last + last / static_cast<int64_t>(pictures.size() - 1));
  std::vector<size_t> order(pictures.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  StepThrough(pictures, order);
}

TEST_P(FieldsOnX, DisplayOrderShowsEveryPictureWithFFmpegsNumbersSizeTimeOffsetAndType) {
  AppSettings settings;
  settings.m_eNavigationMode = 0;
  ASSERT_TRUE(Open(settings));
  const std::vector<ExpectedPicture> pictures = ExpectedPictures(GetParam());
  ASSERT_EQ(dialog_->Bridge().Navigator().GetFrameCount(), static_cast<int32_t>(pictures.size()));
  std::vector<size_t> order(pictures.size());
  for (size_t i = 0; i < pictures.size(); ++i) order[static_cast<size_t>(pictures[i].display)] = i;
  StepThrough(pictures, order);
}

INSTANTIATE_TEST_SUITE_P(Streams, FieldsOnX, testing::ValuesIn(kStreams), StreamTestName);

}  // namespace
}  // namespace pelisk_xvfb
