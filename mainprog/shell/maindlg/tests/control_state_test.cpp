/*
 * Checks the rows and flags computed for the dialog's menu, toolbar and buttons against expected
 * values, with no dialog made. Each test builds ShellState values that share one constant set of
 * settings, so differences between its cases come from the file, the stream kind, the view or
 * playing. Rows are looked up by command id, except where the toolbar's order is itself under
 * test.
 */
#include "mainprog/shell/maindlg/control_state.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "mainprog/shell/maindlg/command_ids.h"

using namespace pelisk_cmd;

namespace {

// Finds the row of a command. A missing id fails the test but does not stop it, so a default row
// is returned rather than the end iterator read.
CommandState Row(const std::vector<CommandState>& rows, int32_t id) {
  auto it = std::find_if(rows.begin(), rows.end(), [id](const CommandState& r) { return r.id == id; });
  EXPECT_NE(it, rows.end()) << id;
  return it == rows.end() ? CommandState{} : *it;
}

struct MenuCase {
  const char* name;
  ShellState state;
  int32_t id;
  CommandState expected;
};

// Sets some choices and leaves others, so that the cases can meet both checked and unchecked rows:
// the menu table expects U checked but Y not, and 200% but not 25%.
AppSettings Flags() {
  AppSettings s;
  s.m_eVPresentMode = 2;
  s.m_eInterlaceView = 1;
  s.m_nVideoScale = 4;
  s.m_bMbQuantVisible = 1;
  s.m_bDlgInfoVisible = 1;
  s.m_bCBIPredVisible = 1;
  s.m_bBRLinesMomVisible = 1;
  return s;
}
// ShellState holds only a pointer to its settings, so they live at namespace scope and outlast
// every state made from them.
const AppSettings kFlags = Flags();

TEST(MainDialogMenuState, RowsFollowTheFileTheStreamKindAndTheFlags) {
  const ShellState none{false, 0, false, false, &kFlags};
  const ShellState mpeg{true, 1, false, false, &kFlags};
  // This state differs from `mpeg` in the stream kind, which the save index cases turn on, and in
  // the H.264 view, which the IPred size cases turn on.
  const ShellState mp4{true, 2, true, false, &kFlags};
  const MenuCase cases[] = {
      {"close grayed without a file", none, kClose, {kClose, false, false}},
      {"close with a file", mpeg, kClose, {kClose, true, false}},
      {"save index only for an indexed MPEG stream", mpeg, kSaveIndex, {kSaveIndex, true, false}},
      {"no save index for MP4", mp4, kSaveIndex, {kSaveIndex, false, false}},
      {"no save index without a file", none, kSaveIndex, {kSaveIndex, false, false}},
      {"colour space U checked", mpeg, kColourYuv + 2, {kColourYuv + 2, true, true}},
      {"colour space Y unchecked", mpeg, kColourYuv + 1, {kColourYuv + 1, true, false}},
      {"solid fields checked", mpeg, kSolidFields, {kSolidFields, true, true}},
      {"pair mb unchecked", mpeg, kPairMb, {kPairMb, true, false}},
      {"flags checked even grayed", none, kInstantBitrate, {kInstantBitrate, false, true}},
      {"IPred size needs the H.264 view", mpeg, kIPredSize, {kIPredSize, false, true}},
      {"IPred size with the H.264 view", mp4, kIPredSize, {kIPredSize, true, true}},
      {"scale 200% checked", mpeg, kScale200, {kScale200, true, true}},
      {"scale 25% unchecked", mpeg, kScale25, {kScale25, true, false}},
      {"quantizer overlay checked", mpeg, kQuantizer, {kQuantizer, true, true}},
      {"info checked", mpeg, kInfo, {kInfo, true, true}},
      {"save picture grayed without a file", none, kSavePicture, {kSavePicture, false, false}},
  };
  // The case's name is printed on a mismatch, since the shared loop would not show which row
  // failed.
  for (const MenuCase& c : cases) EXPECT_EQ(Row(UpdateMenuState(c.state), c.id), c.expected) << c.name;
}

TEST(MainDialogToolbarState, OnlyOpenWorksWithoutAFileAndChecksShowOnlyWithOne) {
  const ShellState none{false, 0, false, false, &kFlags};
  const ShellState mpeg{true, 1, false, false, &kFlags};
  const std::vector<CommandState> closed = UpdateToolbarState(none);
  // ASSERT ends the test here on a wrong count, before the rows are indexed.
  ASSERT_EQ(closed.size(), 12u);
  EXPECT_EQ(closed[0], (CommandState{kOpen, true, false}));
  // The settings ask for the info window and the quantizer overlay, yet no button may be checked
  // here; the menu, by contrast, keeps its checks while grayed.
  for (size_t i = 1; i < closed.size(); ++i) EXPECT_FALSE(closed[i].enabled || closed[i].checked) << closed[i].id;

  const std::vector<CommandState> open = UpdateToolbarState(mpeg);
  const int32_t order[] = {kOpen,           kSaveIndex,  kBitrateLinesDrop, kColourSpaceDrop,
                           kZoomDrop,       kInfo,       kSliceBoundaries,  kPartitions,
                           kMotionVectors,  kQuantizer,  kMbTypes,          kMbSize};
  // Position matters here: the ids are compared one by one with the expected order, not looked up.
  for (size_t i = 0; i < open.size(); ++i) {
    EXPECT_EQ(open[i].id, order[i]);
    EXPECT_TRUE(open[i].enabled) << open[i].id;
  }
  EXPECT_TRUE(Row(open, kInfo).checked);
  EXPECT_TRUE(Row(open, kQuantizer).checked);
  EXPECT_FALSE(Row(open, kMbSize).checked);
  EXPECT_FALSE(Row(open, kZoomDrop).checked);
}

TEST(MainDialogControls, PlayingDisablesNavigationAndShowsPause) {
  struct Case {
    const char* name;
    ShellState state;
    ControlsState expected;
  } cases[] = {
      {"no file: nothing, info hidden and cleared", {false, 0, false, false, &kFlags}, {false, false, false, false, true}},
      {"stopped with a file", {true, 1, false, false, &kFlags}, {true, true, false, true, false}},
      {"playing", {true, 1, false, true, &kFlags}, {false, true, true, true, false}},
  };
  for (const Case& c : cases) EXPECT_EQ(UpdateControls(c.state), c.expected) << c.name;
  // A file is open here, so the hidden info window can only come from the default settings.
  AppSettings hidden;
  EXPECT_FALSE(UpdateControls({true, 1, false, false, &hidden}).infoWindowShown);
}

}  // namespace
