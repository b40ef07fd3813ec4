/*
 * Checks the tree on its own, without a dumper: its structure, its handles, its change counter and
 * its snapshots. Most tests build a few items by hand and compare RenderTree's text, which indents
 * by two spaces per level and marks construct lines with [b] and absent-coloured ones with (grey).
 * The rules on stale handles matter beyond these tests, because SyntaxTree deletes by remembered
 * handles even after the tree was emptied by someone else.
 */
#include "mainprog/views/tree/header_tree_target.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "mainprog/views/tree/tests/tree_rendering.h"

namespace {

// The rows a recursive depth-first walk of the tree gives.
void Walk(const HeaderTreeTarget& tree, const std::vector<TreeHandle>& level, int depth, std::vector<TreeRow>& rows) {
  // Each row is pushed before its children's, which is the order the snapshot has to match. Find
  // is used unchecked because the handles come from the tree's own child lists.
  for (TreeHandle h : level) {
    const TreeItem* item = tree.Find(h);
    rows.push_back({h, item->parent, depth, item->name, item->value, item->structural, item->colour});
    Walk(tree, item->children, depth + 1, rows);
  }
}

TEST(HeaderTreeTarget, SnapshotRowsAreTheDepthFirstWalk) {
  HeaderTreeTarget tree(kWindowText, kGreyText);
  const TreeHandle a = tree.InsertNodeItem("a() {", kTreeRoot, true);
  const TreeHandle b = tree.InsertNodeItem("b", a, false);
  const TreeHandle c = tree.InsertNodeItem("if (b) {", a, true);
  tree.InsertNodeItem("d", c, false);
  tree.InsertNodeItem("}", c, true);
  tree.InsertNodeItem("}", a, true);
  tree.InsertNodeItem("e() {", kTreeRoot, true);
  // The colour is the caller's choice and independent of the text, so a real value can be grey
  // here.
  tree.SetValue(b, "1 (true)", kGreyText);

  std::vector<TreeRow> walked;
  Walk(tree, tree.RootItems(), 0, walked);
  const auto snapshot = tree.Snapshot();
  ASSERT_EQ(snapshot->rows.size(), walked.size());
  for (size_t i = 0; i < walked.size(); ++i) {
    const TreeRow& s = snapshot->rows[i];
    EXPECT_EQ(s.handle, walked[i].handle);
    EXPECT_EQ(s.parent, walked[i].parent);
    EXPECT_EQ(s.depth, walked[i].depth);
    EXPECT_EQ(s.name, walked[i].name);
    EXPECT_EQ(s.value, walked[i].value);
    EXPECT_EQ(s.structural, walked[i].structural);
    EXPECT_EQ(s.colour, walked[i].colour);
  }
  EXPECT_EQ(RenderTree(tree),
            "a() { [b]\n  b = 1 (true) (grey)\n  if (b) { [b]\n    d\n    } [b]\n  } [b]\ne() { [b]\n");
}

// Deleting b takes its child c along, while d, a sibling of b, stays under a; a and d make the
// size of 2.
TEST(HeaderTreeTarget, DeletingAnItemRemovesItsSubtreeAndNothingElse) {
  HeaderTreeTarget tree(kWindowText, kGreyText);
  const TreeHandle a = tree.InsertNodeItem("a", kTreeRoot, true);
  const TreeHandle b = tree.InsertNodeItem("b", a, true);
  const TreeHandle c = tree.InsertNodeItem("c", b, false);
  tree.InsertNodeItem("d", a, false);
  tree.DeleteNodeItem(b);
  EXPECT_EQ(RenderTree(tree), "a [b]\n  d\n");
  EXPECT_EQ(tree.Find(c), nullptr);
  EXPECT_EQ(tree.Size(), 2u);
}

TEST(HeaderTreeTarget, ForeignAndDeletedHandlesChangeNothing) {
  HeaderTreeTarget tree(kWindowText, kGreyText);
  const TreeHandle a = tree.InsertNodeItem("a", kTreeRoot, false);
  const TreeHandle gone = tree.InsertNodeItem("gone", kTreeRoot, false);
  tree.DeleteNodeItem(gone);
  const uint64_t changes = tree.ChangeCount();
  const std::string before = RenderTree(tree);

  // Three kinds of bad handle: one deleted, one made up, and kTreeRoot. As a parent kTreeRoot is
  // valid and would insert at the root level, so the insertion swaps in the made-up handle for
  // that round.
  for (TreeHandle h : {gone, TreeHandle{987654}, kTreeRoot}) {
    tree.DeleteNodeItem(h);
    tree.SetValue(h, "x", kGreyText);
    tree.SetColour(h, kGreyText);
    EXPECT_EQ(tree.InsertNodeItem("child", h == kTreeRoot ? TreeHandle{987654} : h, false), kTreeRoot);
  }
  EXPECT_EQ(RenderTree(tree), before);
  EXPECT_EQ(tree.ChangeCount(), changes);
  EXPECT_NE(tree.Find(a), nullptr);
}

// Emptying the tree must not restart the handles, or a holder of an old one could delete a
// stranger's item.
TEST(HeaderTreeTarget, HandlesAreNeverGivenTwice) {
  HeaderTreeTarget tree(kWindowText, kGreyText);
  const TreeHandle first = tree.InsertNodeItem("a", kTreeRoot, false);
  tree.DeleteAllItems();
  const TreeHandle second = tree.InsertNodeItem("a", kTreeRoot, false);
  EXPECT_NE(first, second);
  tree.DeleteNodeItem(first);  // the old handle must not reach the new item
  EXPECT_EQ(tree.Size(), 1u);
}

TEST(HeaderTreeTarget, ChangeCounterMovesOnlyWhenSomethingChanges) {
  HeaderTreeTarget tree(kWindowText, kGreyText);
  const TreeHandle a = tree.InsertNodeItem("a", kTreeRoot, false);
  tree.SetValue(a, "5", kWindowText);
  const uint64_t changes = tree.ChangeCount();
  // Writing the same text and colour again is no change, so the counter stands still; only the "6"
  // below moves it.
  tree.SetValue(a, "5", kWindowText);
  tree.SetColour(a, kWindowText);
  EXPECT_EQ(tree.ChangeCount(), changes);
  tree.SetValue(a, "6", kWindowText);
  EXPECT_GT(tree.ChangeCount(), changes);
}

TEST(HeaderTreeTarget, LargeFlatAndDeepTreesBuildAndDeleteInLinearTime) {
  HeaderTreeTarget tree(kWindowText, kGreyText);
  const TreeHandle block = tree.InsertNodeItem("block() {", kTreeRoot, true);
  std::vector<TreeHandle> lines;
  for (int i = 0; i < 100000; ++i) lines.push_back(tree.InsertNodeItem("entry", block, false));
  TreeHandle deep = block;
  for (int i = 0; i < 20000; ++i) deep = tree.InsertNodeItem("nested", deep, true);
  tree.SetValue(lines[5], std::string(10000, 'v'), kWindowText);
  const auto snapshot = tree.Snapshot();
  // One block, 100000 entries and 20000 nested items make 120001 rows. The nested chain was
  // inserted after the entries, so its innermost item is the last row, at depth 20000 with the
  // block at 0. Row 0 is the block, which puts lines[5] at row 6.
  EXPECT_EQ(snapshot->rows.size(), 120001u);
  EXPECT_EQ(snapshot->rows.back().depth, 20000);
  EXPECT_EQ(snapshot->rows[6].value.size(), 10000u);
  // Last inserted first, the order in which SyntaxTree deletes; the block then takes the whole
  // nested chain with it.
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) tree.DeleteNodeItem(*it);
  tree.DeleteNodeItem(block);
  EXPECT_EQ(tree.Size(), 0u);
}

}  // namespace
