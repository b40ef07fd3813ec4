/*
 * Runs the sample dumper through its whole life: built with empty values, updated from several
 * headers in turn, cleared and attached again, and updated without a tree. The expected texts are
 * complete renderings, so a line that is missing, doubled or out of order fails as surely as a
 * wrong value. Together they cover the path from the line table through BuildLines and UpdateLines
 * to the tree.
 */
#include "mainprog/views/tree/tests/sample_dumper.h"

#include <gtest/gtest.h>

#include "mainprog/views/tree/tests/tree_rendering.h"

namespace {

// The "for" line has no brace of its own yet, since that one comes with the first Update; the last
// "}" closes the block.
TEST(SampleDumper, BuildsEveryLineOnceWithEmptyValues) {
  HeaderTreeTarget tree(kWindowText, kGreyText);
  SampleDumper dumper;
  dumper.Attach(&tree, kTreeRoot, 3);
  EXPECT_EQ(RenderTree(tree),
            "[03]sample_header() { [b]\n"
            "  level_idc\n"
            "  chroma_format_idc\n"
            "  bit_depth_minus8\n"
            "  cropping_flag\n"
            "  if (cropping_flag) { [b]\n"
            "    crop_left\n"
            "    crop_right\n"
            "    } [b]\n"
            "  num_entries\n"
            "  for (i = 0; i < num_entries; i++) { [b]\n"
            "  } [b]\n");
}

TEST(SampleDumper, UpdatesValuesPresenceAndDynamicLinesFromEachHeader) {
  HeaderTreeTarget tree(kWindowText, kGreyText);
  SampleDumper dumper;
  dumper.Attach(&tree, kTreeRoot, -1);

  // With no entries the loop still gets its closing brace. The bit depth was left at 0 and shows
  // "0 (8)", the value and the value plus 8.
  SampleHeader first;
  first.level_idc = 30;
  first.chroma_format_idc = 1;
  first.cropping_flag = 1;
  first.crop_left = 2;
  first.crop_right = 6;
  dumper.Update(first);
  EXPECT_EQ(RenderTree(tree),
            "sample_header() { [b]\n"
            "  level_idc = 30\n"
            "  chroma_format_idc = 1 (4:2:0)\n"
            "  bit_depth_minus8 = 0 (8)\n"
            "  cropping_flag = 1 (true)\n"
            "  if (cropping_flag) { [b]\n"
            "    crop_left = 2\n"
            "    crop_right = 6\n"
            "    } [b]\n"
            "  num_entries = 0\n"
            "  for (i = 0; i < num_entries; i++) { [b]\n"
            "    } [b]\n"
            "  } [b]\n");

  // Cropping is off, so the construct line, its brace and both crop values turn grey, while
  // cropping_flag itself is present and shows 0. A chroma_format_idc of 7 lies outside the name
  // table and reads "error". The three entries go in before the brace that already stands there.
  SampleHeader second;
  second.chroma_format_idc = 7;
  second.bit_depth_minus8 = 2;
  second.num_entries = 3;
  second.entry = {5, -1, 9};
  dumper.Update(second);
  EXPECT_EQ(RenderTree(tree),
            "sample_header() { [b]\n"
            "  level_idc = 0\n"
            "  chroma_format_idc = 7 (error)\n"
            "  bit_depth_minus8 = 2 (10)\n"
            "  cropping_flag = 0 (false)\n"
            "  if (cropping_flag) { [b] (grey)\n"
            "    crop_left = na (grey)\n"
            "    crop_right = na (grey)\n"
            "    } [b] (grey)\n"
            "  num_entries = 3\n"
            "  for (i = 0; i < num_entries; i++) { [b]\n"
            "    entry[000] = 5\n"
            "    entry[001] = -1\n"
            "    entry[002] = 9\n"
            "    } [b]\n"
            "  } [b]\n");
  const TreeHandle firstEntry = dumper.Entries().Entry(0);

  // Cropping is on again with both crops at 0, which must read "0" and not "na": presence depends
  // on the flag, not on the value. Going from three entries to one drops the last two.
  SampleHeader third = second;
  third.cropping_flag = 1;
  third.num_entries = 1;
  third.entry = {4};
  dumper.Update(third);
  EXPECT_EQ(RenderTree(tree),
            "sample_header() { [b]\n"
            "  level_idc = 0\n"
            "  chroma_format_idc = 7 (error)\n"
            "  bit_depth_minus8 = 2 (10)\n"
            "  cropping_flag = 1 (true)\n"
            "  if (cropping_flag) { [b]\n"
            "    crop_left = 0\n"
            "    crop_right = 0\n"
            "    } [b]\n"
            "  num_entries = 1\n"
            "  for (i = 0; i < num_entries; i++) { [b]\n"
            "    entry[000] = 4\n"
            "    } [b]\n"
            "  } [b]\n");
  // The entry that stayed kept its item, so its expansion and selection do too.
  EXPECT_EQ(dumper.Entries().Entry(0), firstEntry);
}

TEST(SampleDumper, ClearedAndAttachedAgainStartsItsDynamicLinesAfresh) {
  HeaderTreeTarget tree(kWindowText, kGreyText);
  SampleDumper dumper;
  dumper.Attach(&tree, kTreeRoot, -1);
  SampleHeader header;
  header.num_entries = 2;
  dumper.Update(header);
  dumper.Clear();
  EXPECT_EQ(tree.Size(), 0u);
  dumper.Attach(&tree, kTreeRoot, -1);
  dumper.Update(header);
  EXPECT_EQ(dumper.Entries().Count(), 2);
  // Twelve lines from Build, two entries and the loop's brace. Build resets the dynamic lines, so
  // no handle from before the Clear is taken for a live one.
  EXPECT_EQ(tree.Size(), 15u);
}

// Update has to get through without a control: four entries are asked for and none is made.
TEST(SampleDumper, UpdatingADetachedDumperTouchesNothing) {
  SampleDumper dumper;
  SampleHeader header;
  header.num_entries = 4;
  dumper.Update(header);
  EXPECT_EQ(dumper.Entries().Count(), 0);
}

}  // namespace
