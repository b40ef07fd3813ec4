/*
 * Checks what the dumper base class promises: how it names blocks, formats values, and keeps to
 * its own items when several dumpers write into one tree. A minimal dumper with one element
 * inserts three items (opening line, element, closing brace), and the sizes expected below are
 * multiples of that, less what was removed. Formats and block names are run as parameterised
 * cases; ownership is tested with two dumpers side by side or with a tree emptied behind a
 * dumper's back.
 */
#include "mainprog/views/tree/syntax_tree.h"

#include <gtest/gtest.h>

#include <string>

#include "mainprog/views/names/syntax_value_names.h"
#include "mainprog/views/tree/tests/tree_rendering.h"

namespace {

// A block with one element: the smallest dumper.
class OneLineDumper : public SyntaxTree {
 public:
  using SyntaxTree::SyntaxTree;
  void Build(TreeHandle parent, int index) override {
    // Stops when there is no control, so that neither the element nor the brace is attempted
    // without an open block.
    if (OpenBlock("pic_parameter_set_rbsp", parent, index) == kTreeRoot) return;
    AddChild(element, "pic_parameter_set_id", OpenBlockItem(), false);
    CloseBlock();
  }
  // Public so that the tests can address the element; it keeps its old handle after Remove or
  // Clear.
  TreeHandle element = kTreeRoot;
};

// The dumper never gets the tree, so its slots must stay at kTreeRoot.
TEST(SyntaxTree, BuildingWhileDetachedInsertsNothing) {
  HeaderTreeTarget tree(kWindowText, kGreyText);
  OneLineDumper dumper;
  dumper.Build(kTreeRoot, 0);
  EXPECT_EQ(dumper.OpenBlockItem(), kTreeRoot);
  EXPECT_EQ(dumper.element, kTreeRoot);
  EXPECT_EQ(tree.Size(), 0u);
}

struct BlockNameCase {
  int index;
  const char* firstLine;
};

class SyntaxTreeBlockName : public ::testing::TestWithParam<BlockNameCase> {};

// The padding sets a minimum width only: 7 gives "[07]", 100 keeps its three digits, and -1 prints
// no brackets at all.
TEST_P(SyntaxTreeBlockName, PrintsTheIndexWithAtLeastTwoDigits) {
  HeaderTreeTarget tree(kWindowText, kGreyText);
  OneLineDumper dumper;
  dumper.Attach(&tree, kTreeRoot, GetParam().index);
  EXPECT_EQ(tree.Find(dumper.OpenBlockItem())->name, GetParam().firstLine);
  EXPECT_TRUE(tree.Find(dumper.OpenBlockItem())->structural);
  EXPECT_EQ(RenderTree(tree), std::string(GetParam().firstLine) + " [b]\n  pic_parameter_set_id\n  } [b]\n");
}

INSTANTIATE_TEST_SUITE_P(Indices, SyntaxTreeBlockName,
                         ::testing::Values(BlockNameCase{-1, "pic_parameter_set_rbsp() {"},
                                           BlockNameCase{0, "[00]pic_parameter_set_rbsp() {"},
                                           BlockNameCase{7, "[07]pic_parameter_set_rbsp() {"},
                                           BlockNameCase{100, "[100]pic_parameter_set_rbsp() {"},
                                           BlockNameCase{255, "[255]pic_parameter_set_rbsp() {"}));

struct SetterCase {
  const char* name;
  // A plain function pointer, which the lambdas below can convert to because they capture nothing.
  void (*set)(SyntaxTree&, TreeHandle, bool present);
  const char* shown;  // when present
};

class SyntaxTreeSetter : public ::testing::TestWithParam<SetterCase> {};

TEST_P(SyntaxTreeSetter, ShowsTheValueWhenPresentAndGreyNaWhenAbsent) {
  HeaderTreeTarget tree(kWindowText, kGreyText);
  OneLineDumper dumper;
  dumper.Attach(&tree, kTreeRoot, -1);
  GetParam().set(dumper, dumper.element, true);
  EXPECT_EQ(tree.Find(dumper.element)->value, GetParam().shown);
  EXPECT_EQ(tree.Find(dumper.element)->colour, kWindowText);
  // The same item goes from present to absent, so "na" and the grey have to replace what the first
  // call wrote.
  GetParam().set(dumper, dumper.element, false);
  EXPECT_EQ(tree.Find(dumper.element)->value, "na");
  EXPECT_EQ(tree.Find(dumper.element)->colour, kGreyText);
}

// The name of each case becomes part of the test's name, so it must be unique and made of letters,
// digits or underscores. BoolTrue passes 2 to show that the text depends on nonzero, not on 1.
INSTANTIATE_TEST_SUITE_P(
    Formats, SyntaxTreeSetter,
    ::testing::Values(
        SetterCase{"Int", [](SyntaxTree& t, TreeHandle h, bool p) { t.SetInt(h, -3, p); }, "-3"},
        SetterCase{"IntPair", [](SyntaxTree& t, TreeHandle h, bool p) { t.SetIntPair(h, 0, 8, p); }, "0 (8)"},
        SetterCase{"BoolTrue", [](SyntaxTree& t, TreeHandle h, bool p) { t.SetBool(h, 2, p); }, "1 (true)"},
        SetterCase{"BoolFalse", [](SyntaxTree& t, TreeHandle h, bool p) { t.SetBool(h, 0, p); }, "0 (false)"},
        SetterCase{"ValueName",
                   [](SyntaxTree& t, TreeHandle h, bool p) {
                     t.SetValueName(h, 1, NameOf(0, 3, 1, syntax_names::ChromaFormatNames), p);
                   },
                   "1 (4:2:0)"},
        SetterCase{"ValueOutsideItsTable",
                   [](SyntaxTree& t, TreeHandle h, bool p) {
                     // 5 lies outside the range 0 to 3, so the name is "error" while the number is
                     // still shown.
                     t.SetValueName(h, 5, NameOf(0, 3, 5, syntax_names::ChromaFormatNames), p);
                   },
                   "5 (error)"},
        SetterCase{"String", [](SyntaxTree& t, TreeHandle h, bool p) { t.SetString(h, "text as it is", p); },
                   "text as it is"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SyntaxTree, LineColourChangesOnlyTheColour) {
  HeaderTreeTarget tree(kWindowText, kGreyText);
  OneLineDumper dumper;
  dumper.Attach(&tree, kTreeRoot, -1);
  dumper.SetLineColour(dumper.ClosingItem(), false);
  EXPECT_EQ(tree.Find(dumper.ClosingItem())->colour, kGreyText);
  EXPECT_EQ(tree.Find(dumper.ClosingItem())->value, "");
  // New items start in the present colour, so the grey here comes from AddCloseBrace itself.
  TreeHandle brace = kTreeRoot;
  dumper.AddCloseBrace(brace, dumper.OpenBlockItem(), false);
  EXPECT_EQ(tree.Find(brace)->name, "}");
  EXPECT_EQ(tree.Find(brace)->colour, kGreyText);
}

TEST(SyntaxTree, RemoveIgnoresItemsOfOtherDumpersAndItemsAlreadyRemoved) {
  HeaderTreeTarget tree(kWindowText, kGreyText);
  OneLineDumper mine(&tree), other(&tree);
  mine.Build(kTreeRoot, 0);
  other.Build(kTreeRoot, 1);
  const std::string before = RenderTree(tree);
  // The element exists in the shared tree, but mine has no record of it, and that record alone
  // decides.
  mine.Remove(other.element);
  mine.Remove(kTreeRoot);
  EXPECT_EQ(RenderTree(tree), before);
  mine.Remove(mine.element);
  const std::string after = RenderTree(tree);
  mine.Remove(mine.element);
  EXPECT_EQ(RenderTree(tree), after);
  // Two dumpers with three items each, less the one element removed.
  EXPECT_EQ(tree.Size(), 5u);
  // Setters leave alone what the dumper no longer holds.
  mine.SetInt(mine.element, 1, true);
  // This item is alive in the tree, so an empty value below shows that the setter stopped at the
  // dumper's own record.
  mine.SetInt(other.element, 1, true);
  EXPECT_EQ(tree.Find(other.element)->value, "");
}

TEST(SyntaxTree, ClearDeletesLastInsertedFirstAndDetaches) {
  HeaderTreeTarget tree(kWindowText, kGreyText);
  OneLineDumper kept(&tree), dumper(&tree);
  kept.Build(kTreeRoot, 0);
  dumper.Build(kTreeRoot, 1);
  dumper.Clear();
  EXPECT_FALSE(dumper.IsAttached());
  EXPECT_EQ(RenderTree(tree), "[00]pic_parameter_set_rbsp() { [b]\n  pic_parameter_set_id\n  } [b]\n");
  // Attached again, it goes to the end of the root level.
  dumper.Attach(&tree, kTreeRoot, 1);
  // Clear forgot the parent and the control, so Attach supplies both anew and the block is
  // inserted as a new last root item.
  EXPECT_EQ(tree.RootItems().back(), dumper.OpenBlockItem());
  EXPECT_EQ(tree.Size(), 6u);
}

// Leaving the inner scope runs the destructor, which takes three of the six items and leaves those
// of kept.
TEST(SyntaxTree, DestroyingDeletesTheDumpersItems) {
  HeaderTreeTarget tree(kWindowText, kGreyText);
  OneLineDumper kept(&tree);
  kept.Build(kTreeRoot, 0);
  {
    OneLineDumper dumper(&tree);
    dumper.Build(kTreeRoot, 1);
    EXPECT_EQ(tree.Size(), 6u);
  }
  EXPECT_EQ(tree.Size(), 3u);
}

TEST(SyntaxTree, DumperDestroyedAfterItsControlWasClearedDeletesNothing) {
  HeaderTreeTarget tree(kWindowText, kGreyText);
  {
    OneLineDumper dumper(&tree);
    dumper.Build(kTreeRoot, 0);
    // The dumper still remembers three handles that are now dead. Its destructor passes them to
    // the tree, which ignores them, and the line inserted afterwards survives because it got a
    // handle of its own.
    tree.DeleteAllItems();
    tree.InsertNodeItem("someone else's line", kTreeRoot, false);
  }
  EXPECT_EQ(RenderTree(tree), "someone else's line\n");
}

}  // namespace
