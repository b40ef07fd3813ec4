// The Report dialog on its own: its lists per check and the double click
// that names a reported packet, the store's first element included.

#include "analyser/shell/report_dlg.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QListWidget>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include "analyser/shell/stream_table.h"
#include "analyser/shell/tests/store_builder.h"

namespace {

using shell_test::Packet;
using shell_test::StoreBuilder;

// A table with the single stream 0x100, the one the test packets below belong to. The dialog takes
// a pointer to the table, so callers keep it in a local declared before the dialog, which is then
// destroyed first.
StreamTable VideoTable() {
  StreamTable table;
  table.kind = CAnalysisSession::kStreamTransport;
  table.entries.push_back(StreamEntry{0x100, 0xE0, 0, "ES"});
  return table;
}

// Sends a click and then a double click, as a real mouse would. The events go to the viewport
// because visualItemRect gives viewport coordinates and that is the widget on which an item view
// takes the mouse.
void DoubleClick(QTableWidget* table, int row) {
  const QPoint cell = table->visualItemRect(table->item(row, 0)).center();
  QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
  QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
}

TEST(ReportDlg, ADoubleClickNamesThePacketOfTheRowEvenTheFirstElement) {
  CElementStore store;
  // Counter 1 should be followed by 2, but the third packet carries 7: one counter error. Only the
  // first packet has the start indicator.
  StoreBuilder(store).TsPacket(Packet(0x100).Start()).TsPacket(Packet(0x100).Counter(1)).TsPacket(
      Packet(0x100).Counter(7));
  const StreamTable table = VideoTable();
  CReportDlg report(&store, table.kind, &table, {}, nullptr);
  report.show();
  // The double click below needs rows that are laid out on a visible window.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&report));
  QSignalSpy chosen(&report, &CReportDlg::reportElementChosen);
  auto* checks = report.findChild<QListWidget*>("id_1022");
  auto* errors = report.findChild<QTableWidget*>("id_1021");

  ASSERT_EQ(errors->rowCount(), 1) << "counters: the jump to 7";
  EXPECT_EQ(errors->item(0, 1)->text(), "2");
  EXPECT_EQ(errors->item(0, 3)->text(), "2");
  EXPECT_EQ(errors->item(0, 4)->text(), "7");

  checks->setCurrentRow(1);
  ASSERT_EQ(errors->rowCount(), 1) << "start indicators: the first packet";
  EXPECT_EQ(errors->horizontalHeaderItem(1)->text(), "Packet Number");
  EXPECT_EQ(errors->columnWidth(1), 180);
  // Hidden first, so that the visibility check after the double click proves that choosing a row
  // shows its element again.
  store.SetVisible(0, false);
  DoubleClick(errors, 0);
  ASSERT_EQ(chosen.count(), 1);
  // Index 0 is a real choice. Code that took zero for "nothing chosen" would fail here; that state
  // is -1.
  EXPECT_EQ(chosen.at(0).at(0).toLongLong(), 0);
  EXPECT_EQ(report.ElementIndex(), 0);
  EXPECT_TRUE(store.IsVisible(0));

  // No packet here was given a PCR, so the list is empty, yet the column headers must still change
  // with the check.
  checks->setCurrentRow(2);
  EXPECT_EQ(errors->rowCount(), 0);
  EXPECT_EQ(errors->horizontalHeaderItem(3)->text(), "Delta PCR");
  store.Clear();
}

class ReportLayout : public testing::TestWithParam<ReportCheck> {};

// At the dialog's default size every column header reads whole and the
// rows are as tall as the font needs, so the list shows many of them.
TEST_P(ReportLayout, HeadersShowWholeAndRowsFitTheFont) {
  CElementStore store;
  const StreamTable table = VideoTable();
  CReportDlg report(&store, table.kind, &table, {}, nullptr);
  report.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&report));
  report.ShowCheck(GetParam());
  auto* errors = report.findChild<QTableWidget*>("id_1021");
  QHeaderView* header = errors->horizontalHeader();
  // sectionSizeHint is the width a header needs for its text, so a narrower column would cut the
  // text off.
  for (int c = 0; c < errors->columnCount(); ++c)
    EXPECT_GE(errors->columnWidth(c), header->sectionSizeHint(c))
        << errors->horizontalHeaderItem(c)->text().toStdString();
  const int line = errors->fontMetrics().height();
  EXPECT_GE(errors->verticalHeader()->defaultSectionSize(), line);
  // The upper bound matters as much as the lower one: at most 6 pixels above the font height, or
  // fewer rows would fit.
  EXPECT_LE(errors->verticalHeader()->defaultSectionSize(), line + 6);
  EXPECT_EQ(report.size(), QSize(720, 360));
}

INSTANTIATE_TEST_SUITE_P(Checks, ReportLayout,
                         testing::Values(ReportCheck::kCounters, ReportCheck::kStartIndicators, ReportCheck::kDeltaPcr),
                         [](const auto& info) {
                           // The names become part of the test names, where gtest takes only
                           // letters, digits and underscores. kDeltaPcr leaves the switch for the
                           // final return, so each path returns a name.
                           switch (info.param) {
                             case ReportCheck::kCounters: return std::string("TransportCounters");
                             case ReportCheck::kStartIndicators: return std::string("StartIndicators");
                             case ReportCheck::kDeltaPcr: break;
                           }
                           return std::string("DeltaPcr");
                         });

TEST(ReportDlg, NothingIsNamedBeforeARowIsDoubleClicked) {
  CElementStore store;
  const StreamTable table = VideoTable();
  CReportDlg report(&store, table.kind, &table, {}, nullptr);
  // No row has been chosen, and 0 would name the first element, so the index must be -1.
  EXPECT_EQ(report.ElementIndex(), -1);
  EXPECT_EQ(report.findChild<QTableWidget*>("id_1021")->rowCount(), 0);
}

}  // namespace
