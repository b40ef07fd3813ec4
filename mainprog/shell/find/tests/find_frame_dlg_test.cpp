// The find-frame dialog against a navigator opened on a table of pictures
// and a main dialog that moves it at once.

#include "mainprog/shell/find/find_frame_dlg.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

#include "mainprog/backend/statistics_texts.h"
#include "mainprog/shell/find/frame_lookup.h"
#include "mainprog/shell/find/tests/opened_table.h"

namespace {

using find_test::OpenedTable;

// I P B B P B B ... in decoding order, 40 ms apart, sizes growing, so that
// display numbers, offsets and times all differ from the positions.
std::vector<TablePicture> Pictures() {
  // The pictures are listed in decoding order; the loop below rewrites their display numbers group
  // by group, a group being one reference picture and the B pictures behind it.
  std::vector<TablePicture> pictures = PicturesOfTypes("IPBBPBBPBBPBBPBB");
  // A reference picture is shown after the B pictures that follow it.
  for (size_t i = 0; i < pictures.size();) {
    // b ends one past the run of B pictures; with no B picture behind i it stays i + 1 and the
    // picture keeps its position as number.
    size_t b = i + 1;
    while (b < pictures.size() && pictures[b].type == 2) ++b;
    // The B pictures move one place forward and the reference takes the last number of the group.
    // With a P at 1 and B pictures at 2 and 3, the B pictures get 1 and 2 and the P gets 3.
    for (size_t k = i + 1; k < b; ++k) pictures[k].number = static_cast<int32_t>(k - 1);
    pictures[i].number = static_cast<int32_t>(b - 1);
    i = b;
  }
  return pictures;
}

// The member order matters: lookup is built from opened, and dlg from both, and destruction runs
// the other way round.
struct Dialog {
  Dialog() : opened(Pictures()), lookup(opened.navigator), dlg(&opened.dialog, &lookup) { dlg.show(); }
  // Controls are looked up by object name, "id_" and the number; findChild gives null when no
  // control of that type has the name.
  QLineEdit* Edit(int id) const { return dlg.findChild<QLineEdit*>(QStringLiteral("id_%1").arg(id)); }
  QRadioButton* Radio(int id) const { return dlg.findChild<QRadioButton*>(QStringLiteral("id_%1").arg(id)); }
  // The four edits show picture `position`.
  void ExpectShows(int32_t position) const {
    const std::optional<FrameRecord> frame = opened.navigator.GetFrame(position);
    // ASSERT_TRUE leaves this helper but not the calling test; it is here because the lines below
    // dereference the frame.
    ASSERT_TRUE(frame);
    EXPECT_EQ(Edit(1030)->text(), QString::number(frame->number));
    EXPECT_EQ(Edit(1031)->text(), QString::number(position));
    EXPECT_EQ(Edit(1032)->text().toStdString(), FormatHex64(frame->offset));
    EXPECT_EQ(Edit(1033)->text().toStdString(), FormatReferenceTime(frame->time));
  }
  OpenedTable opened;
  NavigatorFrameLookup lookup;
  CDlgFindFrame dlg;
};

// One way to search: the mode stored in the settings, the radio button that selects it and the
// edit that belongs to it. The functions take the navigator because some inputs and answers depend
// on the opened table.
struct ModeCase {
  const char* name;
  int mode;
  int radio;
  int edit;
  // What is typed into the edit (masked edits from their first position).
  std::string (*typed)(const CMNavigator&);
  // The position the navigator answers for it.
  int32_t (*expected)(const CMNavigator&);
};

// The offset case aims one byte past the start of picture 6 and drops the "0x", since the mask
// steps over the prefix by itself. The time case types 00:00:00.210, which is 2,100,000 units of
// 100 ns; with pictures 40 ms apart it falls between two of them. For these two the navigator's
// own search supplies the expected position, so the test checks what the dialog asks, not how the
// search rounds.
const ModeCase kModeCases[] = {
    {"DisplayOrderNumber", 0, 1027, 1030, [](const CMNavigator&) { return std::string("5"); },
     [](const CMNavigator& n) { return n.FrameIndexFromSample(5); }},
    {"StreamOrderNumber", 1, 1026, 1031, [](const CMNavigator&) { return std::string("9"); },
     [](const CMNavigator&) { return int32_t{9}; }},
    {"OffsetBetweenTwoPictures", 2, 1028, 1032,
     [](const CMNavigator& n) { return FormatHex64(n.GetFrame(6)->offset + 1).substr(2); },
     [](const CMNavigator& n) { return n.FindFrameByOffset(n.GetFrame(6)->offset + 1); }},
    {"TimeBetweenTwoPictures", 3, 1029, 1033, [](const CMNavigator&) { return std::string("000000210"); },
     [](const CMNavigator& n) { return n.FindFrameByTime(2'100'000); }},
};

class FindFrameModes : public testing::TestWithParam<ModeCase> {};

// Goes the whole way a user does: choose the mode, type, press the button. The main dialog must
// then have received one request, and the edits must show the picture it led to.
TEST_P(FindFrameModes, AsksTheNavigatorAndShowsThePictureReached) {
  const ModeCase& c = GetParam();
  Dialog d;
  QTest::mouseClick(d.Radio(c.radio), Qt::LeftButton);
  // The click alone must store the mode, before any search is run.
  EXPECT_EQ(d.opened.dialog.settings.m_eFindSelect, c.mode);
  QLineEdit* edit = d.Edit(c.edit);
  ASSERT_TRUE(edit->isEnabled());
  // Modes 0 and 1 use plain number edits, where typing inserts, so the old number has to go first.
  // The masked edits are typed over and keep their text.
  if (c.mode < 2) edit->clear();
  edit->setCursorPosition(0);
  QTest::keyClicks(edit, QString::fromStdString(c.typed(d.opened.navigator)));

  const int32_t expected = c.expected(d.opened.navigator);
  ASSERT_NE(expected, 0) << "the case must move somewhere";
  QTest::mouseClick(d.dlg.findChild<QPushButton*>(QStringLiteral("id_1025")), Qt::LeftButton);

  ASSERT_EQ(d.opened.dialog.goTos.size(), 1u);
  EXPECT_EQ(d.opened.dialog.goTos[0].index, expected);
  EXPECT_TRUE(d.opened.dialog.goTos[0].ensureVisible);
  EXPECT_FALSE(d.opened.dialog.goTos[0].force);
  d.ExpectShows(expected);
  EXPECT_TRUE(d.dlg.isVisible());
}

INSTANTIATE_TEST_SUITE_P(Table, FindFrameModes, testing::ValuesIn(kModeCases),
                         [](const testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

TEST(CDlgFindFrame, DisplayNumbersDifferFromPositionsInTheTable) {
  // Keeps the display-order case meaningful.
  Dialog d;
  // Pictures() gives display number 5 to the B picture at position 6, so mixing up the two
  // numberings would be noticed.
  EXPECT_NE(d.opened.navigator.FrameIndexFromSample(5), 5);
}

TEST(CDlgFindFrame, OpensShowingTheCurrentPictureInTheStoredMode) {
  OpenedTable opened(Pictures());
  opened.navigator.GoToFrame(4, false);
  opened.dialog.settings.m_eFindSelect = 3;
  NavigatorFrameLookup lookup(opened.navigator);
  // The dialog is not shown here, so the stored mode and the current position must already be in
  // the controls after construction.
  CDlgFindFrame dlg(&opened.dialog, &lookup);
  EXPECT_EQ(dlg.windowTitle(), "Find...");
  EXPECT_TRUE(dlg.findChild<QRadioButton*>("id_1029")->isChecked());
  for (int id : {1030, 1031, 1032}) EXPECT_FALSE(dlg.findChild<QLineEdit*>(QStringLiteral("id_%1").arg(id))->isEnabled());
  EXPECT_TRUE(dlg.findChild<QLineEdit*>("id_1033")->isEnabled());
  EXPECT_EQ(dlg.findChild<QLineEdit*>("id_1031")->text(), "4");
}

TEST(CDlgFindFrame, AStoredModeOutOfRangeLeavesEveryEditDisabled) {
  OpenedTable opened(Pictures());
  // 7 matches none of the modes 0 to 3 used by the radio buttons.
  opened.dialog.settings.m_eFindSelect = 7;
  NavigatorFrameLookup lookup(opened.navigator);
  CDlgFindFrame dlg(&opened.dialog, &lookup);
  for (int id : {1030, 1031, 1032, 1033}) EXPECT_FALSE(dlg.findChild<QLineEdit*>(QStringLiteral("id_%1").arg(id))->isEnabled());
  for (int id : {1026, 1027, 1028, 1029}) EXPECT_FALSE(dlg.findChild<QRadioButton*>(QStringLiteral("id_%1").arg(id))->isChecked());
  // With no mode selected, a search must end without a request to the main dialog.
  dlg.Find();
  EXPECT_TRUE(opened.dialog.goTos.empty());
}

TEST(CDlgFindFrame, ANumberPastTheEndShowsThePictureKept) {
  Dialog d;
  d.opened.navigator.GoToFrame(3, false);
  QTest::mouseClick(d.Radio(1026), Qt::LeftButton);
  // The number does not fit 32 bits; the request is expected to carry the largest int32_t,
  // 2147483647, instead of a wrapped value.
  d.Edit(1031)->setText("99999999999");
  d.dlg.Find();
  ASSERT_EQ(d.opened.dialog.goTos.size(), 1u);
  EXPECT_EQ(d.opened.dialog.goTos[0].index, 2147483647);
  // No picture has that index, so the navigator stays on 3 and the edit must drop the typed number
  // for it.
  d.ExpectShows(3);
}

TEST(CDlgFindFrame, EnterSearchesAndKeepsTheDialogOpen) {
  Dialog d;
  QTest::mouseClick(d.Radio(1026), Qt::LeftButton);
  d.Edit(1031)->setText("7");
  // Return in a QDialog can also press a default button, so the count of one shows that the search
  // does not run twice.
  QTest::keyClick(d.Edit(1031), Qt::Key_Return);
  ASSERT_EQ(d.opened.dialog.goTos.size(), 1u);
  EXPECT_EQ(d.opened.dialog.goTos[0].index, 7);
  EXPECT_TRUE(d.dlg.isVisible());
  d.ExpectShows(7);
}

TEST(CDlgFindFrame, NothingIsSearchedWithoutAnOpenStream) {
  OpenedTable opened({});  // an empty list does not open
  ASSERT_FALSE(opened.navigator.IsOpen());
  NavigatorFrameLookup lookup(opened.navigator);
  CDlgFindFrame dlg(&opened.dialog, &lookup);
  dlg.Find();
  EXPECT_TRUE(opened.dialog.goTos.empty());
  EXPECT_EQ(dlg.findChild<QLineEdit*>("id_1033")->text(), "00:00:00.000");
}

TEST(CDlgFindFrame, TheEditsFollowAMoveReportedLater) {
  Dialog d;
  // The navigator is moved behind the dialog's back; FrameReached is what makes the edits read the
  // position again.
  d.opened.navigator.GoToFrame(11, false);
  d.dlg.FrameReached();
  d.ExpectShows(11);
}

TEST(CDlgFindFrame, NumberEditsTakeDigitsOnly) {
  Dialog d;
  QTest::mouseClick(d.Radio(1027), Qt::LeftButton);
  d.Edit(1030)->clear();
  // The letter and the minus are dropped singly, and the digits around them stay.
  QTest::keyClicks(d.Edit(1030), "1a-2");
  EXPECT_EQ(d.Edit(1030)->text(), "12");
}

}  // namespace
