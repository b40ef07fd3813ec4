// The stream tree on built stores: a transport stream with more streams than
// the table holds and no PMT, its items, its saved text and the checks it
// gives the filter.

#include "analyser/shell/stream_tree.h"

#include <gtest/gtest.h>

#include <QTreeWidget>

#include "analyser/shell/multiplex_fields.h"
#include "analyser/shell/tests/store_builder.h"
#include "analyser/shell/transport_checks.h"

namespace {

using shell_test::Packet;
using shell_test::StoreBuilder;

constexpr int kStreams = 230;

// Per PID 0x100 + n: a start packet, its PES packet and one audio frame.
void BuildManyStreams(CElementStore& store) {
  StoreBuilder build(store);
  for (int n = 0; n < kStreams; ++n)
    build.TsPacket(Packet(static_cast<uint16_t>(0x100 + n)).Start()).Pes(0xC0).Element(kKindAESFrame);
}

TEST(StreamTree, ATransportStreamOfMoreStreamsThanTheTableHoldsListsTheFirstTwoHundred) {
  CElementStore store;
  BuildManyStreams(store);
  QTreeWidget widget;
  CStreamTree tree(&widget);
  ASSERT_TRUE(tree.Build(store, CAnalysisSession::kStreamTransport));
  ASSERT_EQ(tree.Table().entries.size(), StreamTable::kMaxStreams);
  EXPECT_EQ(tree.Table().entries.back().key, 0x100 + StreamTable::kMaxStreams - 1);
  EXPECT_EQ(tree.StreamItem(StreamTable::kMaxStreams), nullptr);

  // No PMT: the first stream's node (the root's last child) ends the
  // grouping, uncounted, and the others stay under the root; the saved tree
  // is the root alone.
  const QTreeWidgetItem* root = widget.topLevelItem(0);
  ASSERT_EQ(root->childCount(), static_cast<int>(StreamTable::kMaxStreams));
  const QTreeWidgetItem* node = root->child(root->childCount() - 1);
  EXPECT_EQ(node->text(0), "Program  #1");
  EXPECT_EQ(tree.StreamItem(0)->parent(), node);
  EXPECT_EQ(tree.StreamItem(1)->parent(), root);
  EXPECT_EQ(tree.StreamItem(199)->text(0), "TS (PID = 0x1C7(455))");
  EXPECT_EQ(tree.Text(), "Transport stream\n\n");

  // The last stream's TS item unchecked: its packet goes; the packets of
  // the streams beyond the table follow the root and their payload no item.
  tree.StreamItem(199)->setCheckState(0, Qt::Unchecked);
  const TreeChecks checks = tree.TakeChecks();
  ASSERT_EQ(checks.streams.size(), StreamTable::kMaxStreams);
  ApplyStreamChecks(store, tree.Table(), checks);
  EXPECT_FALSE(store.IsVisible(199 * 3));
  EXPECT_TRUE(store.IsVisible(199 * 3 + 1)) << "its PES item is still checked";
  EXPECT_TRUE(store.IsVisible(198 * 3));
  for (int n = 200; n < kStreams; ++n) {
    EXPECT_TRUE(store.IsVisible(n * 3)) << n;
    EXPECT_FALSE(store.IsVisible(n * 3 + 1)) << n;
    EXPECT_FALSE(store.IsVisible(n * 3 + 2)) << n;
  }
  EXPECT_TRUE(CheckContinuity(store, tree.Table().Keys()).empty());
}

}  // namespace
