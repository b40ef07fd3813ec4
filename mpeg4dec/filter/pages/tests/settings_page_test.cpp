/*
 * Exercises the Settings page through a property frame, using widgets and synthetic input. An edit
 * passes through three places, which the tests check separately: the text in the list cell, the
 * pending value in the parameter set, and the committed value that Apply writes. The fixture opens
 * the frame over a set type chosen by its template argument and finds rows by their visible name.
 * Settle has to run after input that opens or closes an editor, because the widgets finish that
 * work through posted events. The later suites vary the set: read-only rows, no parameters, no
 * configuration interface, and names that depend on another parameter.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "moduleconfig/tests/helpers.h"
#include "mpeg4dec/filter/pages/aspect_ratio_tables.h"
#include "mpeg4dec/filter/pages/tests/page_test_support.h"

namespace pages_test {
namespace {

using namespace moduleconfig_test;
using settings_page::CParamListView;

// The Settings page of a frame over a test set.
template <class S>
class SettingsPageTest : public testing::Test {
 protected:
  void SetUp() override {
    frame_ = OpenFrame(set_.set, {CSettingsPropertyPage::kClsid});
    // The frame is asked for the Settings class ID alone, so one tab means page 0 is that page and
    // the static_cast below is valid. A failed ASSERT here also keeps the test body from running
    // with null pointers.
    ASSERT_EQ(frame_->Tabs()->count(), 1);
    page_ = static_cast<CSettingsPropertyPage*>(frame_->Page(0));
    list_ = page_->List();
    ASSERT_NE(list_, nullptr);
  }

  // Compares the whole name and gives -1 when no row has it. ValueText and OpenEditor use the
  // result unchecked, and item(-1, 1) is null, so they need a name that is in the list.
  int Row(const char* name) {
    for (int r = 0; r < list_->rowCount(); ++r)
      if (list_->item(r, 0)->text() == name) return r;
    return -1;
  }
  QString ValueText(const char* name) { return list_->item(Row(name), 1)->text(); }

  // Double-clicks the value cell of a row and lets the editor open.
  QWidget* OpenEditor(const char* name) {
    // visualItemRect answers in viewport coordinates, so the double-click goes to viewport() and
    // not to the list itself, whose origin is shifted by the headers.
    QRect cell = list_->visualItemRect(list_->item(Row(name), 1));
    QTest::mouseDClick(list_->viewport(), Qt::LeftButton, {}, cell.center());
    Settle();
    return Editor();
  }
  // Null means that no editor is open. The search goes by child widgets, so a closed editor counts
  // as open until its deferred deletion has run in Settle.
  QWidget* Editor() {
    if (auto* combo = list_->findChild<QComboBox*>()) return combo;
    return list_->findChild<QLineEdit*>();
  }
  // Runs what the event loop would, closed editors' deletion included.
  void Settle() {
    QApplication::processEvents();
    // Without a running event loop, processEvents leaves deferred deletions in the queue, so they
    // are sent explicitly. The pass before lets an editor ask for its deletion, and the one after
    // handles what the deletion posted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
  }

  // Declared before frame_ and so destroyed after it: closing the frame discards pending edits in
  // the set, which must still exist then.
  Owned<S> set_;
  std::unique_ptr<PropertyFrame> frame_;
  // page_ and list_ are borrowed from frame_ and dangle once it is reset.
  CSettingsPropertyPage* page_ = nullptr;
  CParamListView* list_ = nullptr;
};

using DecoderSettings = SettingsPageTest<DecoderSet>;

TEST_F(DecoderSettings, ListsEveryParameterWithItsValueText) {
  EXPECT_EQ(list_->horizontalHeaderItem(0)->text(), "Parameter");
  EXPECT_EQ(list_->horizontalHeaderItem(1)->text(), "Value");
  ASSERT_EQ(list_->rowCount(), 9);
  EXPECT_EQ(list_->item(0, 0)->text(), "Skip mode");
  EXPECT_EQ(list_->item(8, 0)->text(), "IDCT precision");
  EXPECT_EQ(ValueText("Skip mode"), "Obey quality messages");
  // The row is looked up by exactly this spelling, so the text here has to change together with
  // the parameter's name.
  EXPECT_EQ(ValueText("Error recelience mode"), "Skip till intra");
  EXPECT_EQ(ValueText("Deblock strength (%)"), "100");
  EXPECT_EQ(ValueText("IDCT precision"), "Float");
  EXPECT_FALSE(frame_->ApplyButton()->isEnabled());
  SaveShot(frame_.get(), "settings-page.png");
}

TEST_F(DecoderSettings, ValueOutsideTheNamedOnesShowsEmpty) {
  VARIANT seven = Int(VT_UI4, 7);
  // The value goes straight into the set, behind the list's back, so RefreshAll is needed before
  // the cell can show it. 7 matches no name, and the cell stays blank instead of showing the
  // number.
  set_->SetValue(&decoder::kSkipMode, &seven);
  list_->RefreshAll();
  EXPECT_EQ(ValueText("Skip mode"), "");
}

TEST_F(DecoderSettings, ChosenNameBecomesPendingAndApplyCommitsIt) {
  auto* combo = qobject_cast<QComboBox*>(OpenEditor("Deinterlace"));
  ASSERT_NE(combo, nullptr) << "named values are chosen from a list";
  EXPECT_EQ(combo->count(), 5);
  EXPECT_EQ(combo->currentText(), "None");
  EXPECT_TRUE(combo->view()->isVisible()) << "the list opens at once";
  SaveShot(frame_.get(), "settings-page-combo.png");
  combo->hidePopup();
  // Selecting by code does not emit activated, so the edit stays open until Return. Entry 2 gives
  // the pending value 2, shown as "Field interpolation".
  combo->setCurrentIndex(2);
  QTest::keyClick(combo, Qt::Key_Return);
  Settle();
  EXPECT_EQ(Editor(), nullptr);
  EXPECT_EQ(Pending(set_.set, decoder::kDeinterlace), 2);
  EXPECT_EQ(set_->values.deinterlace, 0u) << "nothing reaches the filter before Apply";
  EXPECT_EQ(ValueText("Deinterlace"), "Field interpolation");
  EXPECT_TRUE(frame_->ApplyButton()->isEnabled());

  // Clearing the log first makes the one remaining entry the notification from Apply, and it must
  // name just the parameter that changed.
  set_->calls.clear();
  QTest::mouseClick(frame_->ApplyButton(), Qt::LeftButton);
  EXPECT_EQ(set_->values.deinterlace, 2u);
  ASSERT_EQ(set_->calls.size(), 1u);
  EXPECT_EQ(set_->calls[0], std::vector<GUID>{decoder::kDeinterlace});
  EXPECT_FALSE(frame_->ApplyButton()->isEnabled());
}

TEST_F(DecoderSettings, PickingAnEntryInTheOpenListEndsTheEdit) {
  auto* combo = qobject_cast<QComboBox*>(OpenEditor("Post processing"));
  ASSERT_NE(combo, nullptr);
  combo->setCurrentIndex(1);
  // setCurrentIndex does not emit activated, the signal of a user's choice, so the test emits it.
  // No key follows: the signal alone has to commit entry 1 and close the editor.
  emit combo->activated(1);
  Settle();
  EXPECT_EQ(Editor(), nullptr);
  EXPECT_EQ(Pending(set_.set, decoder::kPostProcessing), 1);
}

TEST_F(DecoderSettings, EscapeLeavesTheValue) {
  auto* combo = qobject_cast<QComboBox*>(OpenEditor("Skip mode"));
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->currentText(), "Obey quality messages");
  combo->hidePopup();
  // The selection really moves away from the value in effect, so the checks below would fail if
  // Escape committed it. The pending value must remain 3, the one named "Obey quality messages".
  combo->setCurrentIndex(0);
  QTest::keyClick(combo, Qt::Key_Escape);
  Settle();
  EXPECT_EQ(Editor(), nullptr);
  EXPECT_EQ(Pending(set_.set, decoder::kSkipMode), 3);
  EXPECT_EQ(ValueText("Skip mode"), "Obey quality messages");
}

struct TypedCase {
  const char* name;
  const char* row;
  const char* typed;
  Qt::Key key;
  // What the set holds after the edit; for refused input this is the old value, not the typed one.
  int64_t pending;
};

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class TypedValue : public SettingsPageTest<DecoderSet>, public testing::WithParamInterface<TypedCase> {};

TEST_P(TypedValue, TakesTheNumberTheTextStartsWith) {
  const TypedCase& c = GetParam();
  auto* edit = qobject_cast<QLineEdit*>(OpenEditor(c.row));
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->cursorPosition(), edit->text().size()) << "the caret starts at the end";
  edit->setText(c.typed);
  QTest::keyClick(edit, c.key);
  Settle();
  EXPECT_EQ(Editor(), nullptr) << "and no other row's editor opens";
  // Reads kBrightness whatever c.row says, so each case in the table has to use the Brightness
  // row.
  int64_t pending = Pending(set_.set, decoder::kBrightness);
  EXPECT_EQ(pending, c.pending);
  EXPECT_EQ(ValueText(c.row), QString::number(c.pending));
}

// "12abc" gives 12 and "abc" gives 0, both taken as values. "256" is read as a number but refused
// by the parameter, so the pending value and the cell stay at 128.
INSTANTIATE_TEST_SUITE_P(Table, TypedValue,
                         testing::Values(TypedCase{"TrailingLettersIgnored", "Brightness", "12abc", Qt::Key_Return, 12},
                                         TypedCase{"NoNumberIsZero", "Brightness", "abc", Qt::Key_Return, 0},
                                         TypedCase{"TabCommitsToo", "Brightness", "40", Qt::Key_Tab, 40},
                                         TypedCase{"OutsideTheRangeIsDropped", "Brightness", "256", Qt::Key_Return,
                                                   128}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two editors are opened one after the other on the same row. The first is escaped and leaves 128;
// the second gets no key at all, and losing the focus must commit its 77. A cancel flag kept
// beyond one editor would lose that value.
TEST_F(DecoderSettings, FocusLossCommitsEvenAfterAnotherEditorWasEscaped) {
  auto* first = qobject_cast<QLineEdit*>(OpenEditor("Contrast"));
  ASSERT_NE(first, nullptr);
  first->setText("1");
  QTest::keyClick(first, Qt::Key_Escape);
  Settle();
  EXPECT_EQ(Pending(set_.set, decoder::kContrast), 128);

  auto* second = qobject_cast<QLineEdit*>(OpenEditor("Contrast"));
  ASSERT_NE(second, nullptr);
  second->setText("77");
  frame_->ApplyButton()->setEnabled(true);
  frame_->Tabs()->setFocus();  // a click elsewhere
  Settle();
  EXPECT_EQ(Editor(), nullptr);
  EXPECT_EQ(Pending(set_.set, decoder::kContrast), 77) << "each editor decides for itself";
}

TEST_F(DecoderSettings, SpaceKeyUpOpensTheEditorOfTheCurrentRow) {
  // Space acts on the current cell, so the row is made current before the key is released.
  list_->setCurrentCell(Row("Deblock strength (%)"), 1);
  list_->setFocus();
  QTest::keyRelease(list_, Qt::Key_Space);
  Settle();
  auto* edit = qobject_cast<QLineEdit*>(Editor());
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->text(), "100");
  QTest::keyClick(edit, Qt::Key_Escape);
}

TEST_F(DecoderSettings, FailedApplyDiscardsAndRedrawsEveryRow) {
  // The hook makes the commit fail, but not the edit: "10" still becomes pending and is shown
  // before ApplyAll runs.
  set_->hook = [](int32_t, const GUID*, VARIANT*) { return E_ACCESSDENIED; };
  auto* edit = qobject_cast<QLineEdit*>(OpenEditor("Brightness"));
  ASSERT_NE(edit, nullptr);
  edit->setText("10");
  QTest::keyClick(edit, Qt::Key_Return);
  Settle();
  VARIANT v = Int(VT_UI4, 1);
  // A second change that did not come from an editor. After the failed apply its row must go back
  // too, which shows that the whole list is redrawn and not just the edited row.
  set_->SetValue(&decoder::kErrorMode, &v);
  list_->RefreshAll();
  EXPECT_EQ(ValueText("Brightness"), "10");
  EXPECT_EQ(ValueText("Error recelience mode"), "Decode anyway");

  EXPECT_EQ(frame_->ApplyAll(), E_ACCESSDENIED);
  EXPECT_TRUE(frame_->ApplyButton()->isEnabled()) << "the page still has changes";
  Settle();
  EXPECT_EQ(ValueText("Brightness"), "128");
  EXPECT_EQ(ValueText("Error recelience mode"), "Skip till intra");
  EXPECT_EQ(Pending(set_.set, decoder::kBrightness), 128);
}

TEST_F(DecoderSettings, ClosingTheFrameDiscardsUnappliedEdits) {
  auto* edit = qobject_cast<QLineEdit*>(OpenEditor("Brightness"));
  ASSERT_NE(edit, nullptr);
  edit->setText("10");
  QTest::keyClick(edit, Qt::Key_Return);
  Settle();
  EXPECT_EQ(Pending(set_.set, decoder::kBrightness), 10);
  // From here page_ and list_ are dangling; only set_ may be used, and its pending value must be
  // back from 10 to 128.
  frame_.reset();
  EXPECT_EQ(Pending(set_.set, decoder::kBrightness), 128);
}

using DemuxSettings = SettingsPageTest<DemuxSet>;

// Read-only rows are tried by both ways into an editor, the double-click and the Space key, and
// neither may open one or enable Apply.
TEST_F(DemuxSettings, ListsVisibleRowsAndOpensNoEditorOnReadOnlyOnes) {
  ASSERT_EQ(list_->rowCount(), 5) << "three switches and the two track IDs";
  EXPECT_EQ(ValueText("Use field rate instead frame rate"), "On");
  EXPECT_EQ(ValueText("Annex B output format for H.264/AVC"), "") << "0 has no name";
  EXPECT_EQ(OpenEditor("Video track ID"), nullptr);
  list_->setCurrentCell(Row("Audio track ID"), 1);
  QTest::keyRelease(list_, Qt::Key_Space);
  Settle();
  EXPECT_EQ(Editor(), nullptr);
  EXPECT_FALSE(frame_->ApplyButton()->isEnabled());
}

TEST_F(DemuxSettings, SwitchIsSetByItsName) {
  auto* combo = qobject_cast<QComboBox*>(OpenEditor("Annex B output format for H.264/AVC"));
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->currentIndex(), -1) << "the value in effect has no name";
  combo->hidePopup();
  // The list index is not the value: entry 0 stands for 1, which is what annexB holds after Apply.
  combo->setCurrentIndex(0);
  QTest::keyClick(combo, Qt::Key_Return);
  Settle();
  ASSERT_EQ(frame_->ApplyAll(), S_OK);
  EXPECT_EQ(set_->values.annexB, 1);
}

using EmptySettings = SettingsPageTest<EmptySet>;

TEST_F(EmptySettings, ObjectWithoutParametersShowsAnEmptyPage) {
  EXPECT_EQ(list_->rowCount(), 0);
  EXPECT_EQ(frame_->ApplyAll(), S_OK);
}

// An object that answers no IModuleConfig.
class PlainObject : public ComObject<IUnknown> {};

TEST(SettingsPage, ObjectWithoutConfigurationShowsAnEmptyList) {
  ComPtr<IUnknown> object;
  object.Attach(new PlainObject());
  // No class IDs are given, unlike in the fixture, so the frame tries its pages on the object and
  // keeps those that accept it.
  auto frame = OpenFrame(object.Get());
  ASSERT_EQ(frame->Tabs()->count(), 1) << "the About page refuses the object";
  EXPECT_EQ(frame->Tabs()->tabText(0), "Settings");
  auto* page = static_cast<CSettingsPropertyPage*>(frame->Page(0));
  EXPECT_EQ(page->List()->rowCount(), 0);
}

// A parameter of the aspect-ratio GUID, shown through the table its
// selector chooses.
struct AspectParams {
  int32_t aspect;
  int32_t selector;
};
class AspectSet : public TestSet<AspectParams> {
 public:
  static AspectSet* Create() { return new AspectSet(); }

 private:
  AspectSet() : TestSet(nullptr, 1, ModuleConfig::UnknownParamAnswer::Unexpected) {
    // The set starts with aspect 3 and selector 2, a pair that shows as "16:9".
    AddParam<VT_INT>(settings_page::kAspectRatioParam, "Aspect ratio", &AspectParams::aspect, 3);
    AddParam<VT_INT>(settings_page::kAspectRatioSelector, "Stream type", &AspectParams::selector, 2);
  }
};

using AspectSettings = SettingsPageTest<AspectSet>;

TEST_F(AspectSettings, AspectRatioFollowsTheSelectorsTable) {
  EXPECT_EQ(ValueText("Aspect ratio"), "16:9");
  // Only the selector changes, from 2 to 1. The aspect value remains 3, yet its text becomes
  // "0.7031 - 16:9 625 lines", because the name is looked up in another table.
  VARIANT pel = Int(VT_INT, 1);
  set_->SetValue(&settings_page::kAspectRatioSelector, &pel);
  list_->RefreshAll();
  EXPECT_EQ(ValueText("Aspect ratio"), "0.7031 - 16:9 625 lines");

  auto* combo = qobject_cast<QComboBox*>(OpenEditor("Aspect ratio"));
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->count(), 14);
  EXPECT_EQ(combo->currentText(), "0.7031 - 16:9 625 lines");
  combo->hidePopup();
  // Entries count from 0 while this table's values start at 1, so entry 7 makes 8 the pending
  // value.
  combo->setCurrentIndex(7);
  QTest::keyClick(combo, Qt::Key_Return);
  Settle();
  EXPECT_EQ(Pending(set_.set, settings_page::kAspectRatioParam), 8);
  EXPECT_EQ(ValueText("Aspect ratio"), "0.9157 - CCIR601 625 lines (PAL)");
}

}  // namespace
}  // namespace pages_test
