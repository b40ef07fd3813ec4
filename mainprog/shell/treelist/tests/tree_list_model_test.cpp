/*
 * Checks that TreeListModel ends up showing what a snapshot holds, and that it gets there with
 * signals that let a view keep its state. A random run applies many snapshots to one model and
 * compares it with the snapshot each time, and at the end with a fresh model. The fixture puts a
 * real QTreeView on the model and watches expansion, current row and signals across a refresh.
 * Hand-made rows cover what a snapshot should not contain.
 */
#include "mainprog/shell/treelist/tree_list_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTreeView>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "mainprog/shell/treelist/tests/model_rows.h"
#include "mainprog/views/tree/header_tree_target.h"
#include "tests/support/test_seed.h"

namespace {

constexpr COLORREF kPresent = RGB(0, 0, 0), kAbsent = RGB(128, 128, 128);

// A random edit of a header tree as dumpers make them: lines appended under
// some line, subtrees deleted, values and colours changed.
void RandomEdit(HeaderTreeTarget& tree, std::vector<TreeHandle>& known, std::mt19937_64& rng) {
  const auto pick = [&]() -> TreeHandle {
    // With nothing inserted yet, the root stands in, which also avoids taking a remainder by zero.
    return known.empty() ? kTreeRoot : known[rng() % known.size()];
  };
  // Of six outcomes two insert, one deletes, two set a value and one sets a colour, so the tree
  // tends to grow while still losing subtrees.
  switch (rng() % 6) {
    case 0:
    case 1: {
      const TreeHandle parent = rng() % 4 == 0 ? kTreeRoot : pick();
      const TreeHandle h = tree.InsertNodeItem("line " + std::to_string(rng() % 100), parent, rng() % 3 == 0);
      if (h != kTreeRoot) known.push_back(h);
      break;
    }
    case 2:
      tree.DeleteNodeItem(pick());
      break;
    case 3:
    case 4:
      tree.SetValue(pick(), std::to_string(rng() % 1000), rng() % 2 ? kPresent : kAbsent);
      break;
    default:
      tree.SetColour(pick(), rng() % 2 ? kPresent : kAbsent);
      break;
  }
}

TEST(TreeListModel, ApplyingSnapshotsInTurnEqualsApplyingTheLastToAFreshModel) {
  std::mt19937_64 rng(test_support::Seed());
  HeaderTreeTarget tree(kPresent, kAbsent);
  std::vector<TreeHandle> known;
  TreeListModel model;
  // The tester listens to the model's signals and aborts on an inconsistent index, parent or row
  // count, so the steps between two snapshots are checked as well as the result.
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  for (int step = 0; step < test_support::Iterations(300); ++step) {
    const int edits = 1 + static_cast<int>(rng() % 8);
    // One to eight edits go into a snapshot, so a single Apply may have to remove, insert and
    // change rows together.
    for (int e = 0; e < edits; ++e) RandomEdit(tree, known, rng);
    model.Apply(tree.Snapshot());
    ASSERT_EQ(ModelRows(model), SnapshotRows(*tree.Snapshot())) << "seed " << test_support::Seed() << " step " << step;
  }
  TreeListModel fresh;
  fresh.Apply(tree.Snapshot());
  // The fresh model is filled by one reset and the other by many small updates; both must show the
  // same rows.
  EXPECT_EQ(ModelRows(fresh), ModelRows(model));
  EXPECT_EQ(model.DroppedRows(), 0);
}

// The model is filled before the view is attached, so the view starts from a known state:
// everything expanded except `cond`, and the current row inside that collapsed branch.
class TreeListModelRefresh : public ::testing::Test {
 protected:
  void SetUp() override {
    block = tree.InsertNodeItem("seq_parameter_set_rbsp() {", kTreeRoot, true);
    level = tree.InsertNodeItem("level_idc", block, false);
    cond = tree.InsertNodeItem("if (frame_cropping_flag) {", block, true);
    crop = tree.InsertNodeItem("frame_crop_left_offset", cond, false);
    brace = tree.InsertNodeItem("}", cond, true);
    tree.InsertNodeItem("}", block, true);
    model.Apply(tree.Snapshot());
    view.setModel(&model);
    view.expandAll();
    view.collapse(model.IndexOf(cond));
    view.setCurrentIndex(model.IndexOf(crop));
  }

  HeaderTreeTarget tree{kPresent, kAbsent};
  TreeListModel model;
  // Declared after the model, so it is destroyed first and never outlives what it shows.
  QTreeView view;
  TreeHandle block{}, level{}, cond{}, crop{}, brace{};
};

TEST_F(TreeListModelRefresh, ChangedValuesOnlyEmitDataChangedAndKeepExpansionAndSelection) {
  QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted), removed(&model, &QAbstractItemModel::rowsRemoved),
      reset(&model, &QAbstractItemModel::modelReset), layout(&model, &QAbstractItemModel::layoutChanged),
      changed(&model, &QAbstractItemModel::dataChanged);
  tree.SetValue(level, "30", kPresent);
  tree.SetValue(crop, "na", kAbsent);
  tree.SetColour(cond, kAbsent);
  model.Apply(tree.Snapshot());
  EXPECT_EQ(inserted.count() + removed.count() + reset.count() + layout.count(), 0);
  // `level` and `cond` are rows 0 and 1 of `block` and share one signal; `crop` has another parent
  // and needs its own, which makes two.
  EXPECT_GE(changed.count(), 2);
  EXPECT_EQ(model.IndexOf(crop, 1).data().toString(), "na");
  EXPECT_TRUE(view.isExpanded(model.IndexOf(block)));
  EXPECT_FALSE(view.isExpanded(model.IndexOf(cond)));
  EXPECT_EQ(view.currentIndex(), model.IndexOf(crop));
}

TEST_F(TreeListModelRefresh, NewLinesAreInsertedWhereTheyAppearAndKeptRowsStaySelected) {
  QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted), reset(&model, &QAbstractItemModel::modelReset);
  // Dynamic lines: the closing brace goes, two entries and a new brace come.
  tree.DeleteNodeItem(brace);
  tree.InsertNodeItem("offset[000]", cond, false);
  tree.InsertNodeItem("offset[001]", cond, false);
  tree.InsertNodeItem("}", cond, true);
  model.Apply(tree.Snapshot());
  EXPECT_EQ(reset.count(), 0);
  // `crop` stays as row 0 of `cond`. The old brace is removed from row 1, then both offsets and
  // the new brace arrive as one run in rows 1 to 3. The brace counts as new although its text is
  // the same, because rows are matched by handle.
  ASSERT_EQ(inserted.count(), 1);
  EXPECT_EQ(inserted.first().at(1).toInt(), 1);
  EXPECT_EQ(inserted.first().at(2).toInt(), 3);
  EXPECT_EQ(ModelRows(model), SnapshotRows(*tree.Snapshot()));
  EXPECT_EQ(view.currentIndex(), model.IndexOf(crop));
}

TEST(TreeListModel, RowsWithAnUnknownParentOrARepeatedHandleAreDroppedAndCounted) {
  auto snapshot = std::make_shared<TreeSnapshot>();
  // Parent 99 does not exist, so row 2 goes; row 3 then has no parent either; the second row with
  // handle 1 is a repeat. That makes three dropped, and the first use of handle 1 wins.
  snapshot->rows = {{1, kTreeRoot, 0, "a", "", true, kPresent},
                    {2, 99, 1, "orphan", "", false, kPresent},
                    {3, 2, 2, "orphan's child", "", false, kPresent},
                    {1, kTreeRoot, 0, "a again", "", false, kPresent},
                    {4, 1, 1, "b", "5", false, kPresent}};
  TreeListModel model;
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  model.Apply(snapshot);
  EXPECT_EQ(model.DroppedRows(), 3);
  const std::vector<ShownRow> expected = {{1, 0, "a", "", true, kPresent}, {4, 1, "b", "5", false, kPresent}};
  EXPECT_EQ(ModelRows(model), expected);
  // A null snapshot leaves the rows as they were; it does not clear the model.
  model.Apply(nullptr);
  EXPECT_EQ(ModelRows(model), expected);
}

}  // namespace
