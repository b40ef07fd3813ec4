// How the H.264 dumpers live with their tree: refreshes that change nothing,
// null records, detached dumpers, clearing and building again, and blocks
// that come and go without leaving items behind.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "mainprog/views/avc/pps_dumper.h"
#include "mainprog/views/avc/slice_header_dumper.h"
#include "mainprog/views/avc/sps_dumper.h"
#include "mainprog/views/tree/tests/tree_rendering.h"

namespace {

using namespace avc_records;

// High 4:4:4 with VUI, both HRDs, a POC cycle and scaling lists: every block
// that comes and goes.
std::unique_ptr<AvcSpsRecord> FullSps() {
  auto s = std::make_unique<AvcSpsRecord>();
  s->profile_idc = 244;
  s->chroma_format_idc = 3;
  s->seq_scaling_matrix_present_flag = 1;
  s->pic_order_cnt_type = 1;
  // The cycle's offsets belong to pic_order_cnt_type 1 alone, so the type above and this count go
  // together; 20 asks for twenty offsets.
  s->num_ref_frames_in_pic_order_cnt_cycle = 20;
  s->vui_parameters_present_flag = 1;
  s->vui.nal_hrd_parameters_present_flag = 1;
  s->vui.vcl_hrd_parameters_present_flag = 1;
  // Counts are stored minus one: 3 means four schedules in the NAL HRD.
  s->vui.nal_hrd.cpb_cnt_minus1 = 3;
  s->valid = 1;
  return s;
}

TEST(AvcDumpLifecycle, RefreshWithTheSameRecordChangesNothing) {
  HeaderTreeTarget tree(kWindowText, kGreyText);
  auto sps = FullSps();
  SpsDumper dumper;
  dumper.Attach(&tree, kTreeRoot, 0);
  dumper.Update(sps.get());
  // Taken after the first Update, so the building is not counted and the second Update has to add
  // nothing.
  const uint64_t changes = tree.ChangeCount();
  dumper.Update(sps.get());
  EXPECT_EQ(tree.ChangeCount(), changes);
}

TEST(AvcDumpLifecycle, NullRecordsAreIgnored) {
  HeaderTreeTarget tree(kWindowText, kGreyText);
  SpsDumper sps;
  PpsDumper pps;
  SliceHeaderDumper slice;
  sps.Attach(&tree, kTreeRoot, 0);
  pps.Attach(&tree, kTreeRoot, 0);
  slice.Attach(&tree, kTreeRoot, 0);
  // The baseline is whatever Attach alone puts into the tree, so the null updates may neither add
  // to it nor remove from it.
  const std::string built = RenderTree(tree);
  sps.Update(nullptr);
  pps.Update(nullptr, {});
  slice.Update(nullptr, {}, {});
  EXPECT_EQ(RenderTree(tree), built);
}

TEST(AvcDumpLifecycle, DetachedDumpersTouchNothing) {
  auto sps = FullSps();
  AvcPpsRecord pps{};
  // 7 means eight slice groups, so the record has more than one group to describe, yet no run
  // lengths may be built without a tree.
  pps.num_slice_groups_minus1 = 7;
  auto slice = std::make_unique<AvcSliceRecord>();
  slice->ref_pic_list_reordering_flag_l0 = 1;
  SpsDumper spsDumper;
  PpsDumper ppsDumper;
  SliceHeaderDumper sliceDumper;
  // Build is called directly, without Attach, to show that it too makes nothing when there is no
  // tree.
  spsDumper.Build(kTreeRoot, 0);
  spsDumper.Update(sps.get());
  ppsDumper.Update(&pps, {sps.get(), 1});
  sliceDumper.Update(slice.get(), {sps.get(), 1}, {&pps, 1});
  EXPECT_EQ(spsDumper.Vui(), nullptr);
  EXPECT_EQ(spsDumper.RefFrameOffsets().Count(), 0);
  EXPECT_EQ(ppsDumper.RunLengths().Count(), 0);
  EXPECT_EQ(sliceDumper.Reordering(0).Count(), 0);
}

TEST(AvcDumpLifecycle, ClearedDumperBuildsAndShowsEverythingAgain) {
  HeaderTreeTarget tree(kWindowText, kGreyText);
  auto sps = FullSps();
  SpsDumper dumper;
  dumper.Attach(&tree, kTreeRoot, 4);
  dumper.Update(sps.get());
  const std::string first = RenderTree(tree);
  dumper.Clear();
  // This dumper is the tree's sole user, so Clear has to bring the size down to zero.
  EXPECT_EQ(tree.Size(), 0u);
  // Clear also detaches, so Attach has to come again before Update. The number stays 4 because it
  // is part of the compared text.
  dumper.Attach(&tree, kTreeRoot, 4);
  dumper.Update(sps.get());
  EXPECT_EQ(RenderTree(tree), first);
}

// The sanitizer build catches any touch of the destroyed control.
TEST(AvcDumpLifecycle, ClearedDumperOutlivesItsControl) {
  auto sps = FullSps();
  SpsDumper dumper;
  {
    // The inner scope ends the tree's life before the dumper's, so the dumper's destructor runs
    // with the tree already gone.
    HeaderTreeTarget tree(kWindowText, kGreyText);
    dumper.Attach(&tree, kTreeRoot, 0);
    dumper.Update(sps.get());
    // Makes sure the nested VUI and HRD blocks exist, so that Clear has them to release as well.
    ASSERT_NE(dumper.Vui(), nullptr);
    ASSERT_NE(dumper.Vui()->NalHrd(), nullptr);
    dumper.Clear();
  }
  EXPECT_FALSE(dumper.IsAttached());
}

TEST(AvcDumpLifecycle, BlocksThatComeAndGoLeaveNoItemsBehind) {
  HeaderTreeTarget tree(kWindowText, kGreyText);
  auto full = FullSps();
  auto bare = std::make_unique<AvcSpsRecord>();
  bare->profile_idc = 100;
  bare->chroma_format_idc = 1;
  SpsDumper dumper;
  dumper.Attach(&tree, kTreeRoot, 0);
  dumper.Update(full.get());
  const size_t fullSize = tree.Size();
  const std::string fullTree = RenderTree(tree);
  dumper.Update(bare.get());
  const size_t bareSize = tree.Size();
  // Without a real difference in size, the comparisons after the loop would prove nothing.
  EXPECT_LT(bareSize, fullSize);
  // Repeats so that leftovers add up: one item left behind per round would end at bareSize + 5.
  for (int i = 0; i < 5; ++i) {
    dumper.Update(full.get());
    dumper.Update(bare.get());
  }
  EXPECT_EQ(tree.Size(), bareSize);
  dumper.Update(full.get());
  // Compares text and not just size, so blocks that return in another order or place are noticed
  // too.
  EXPECT_EQ(RenderTree(tree), fullTree);

  // A slice whose reordering lists grow and shrink.
  auto slice = std::make_unique<AvcSliceRecord>();
  slice->ref_pic_list_reordering_flag_l0 = 1;
  // 31 means 32 active references. The list may hold one command for each plus the closing one,
  // hence the 33 expected below.
  slice->num_ref_idx_l0_active_minus1 = 31;
  SliceHeaderDumper sliceDumper;
  // The tree still holds the full sequence set, so the sizes from here on include it and are
  // useful just against each other.
  sliceDumper.Attach(&tree, kTreeRoot, 0);
  sliceDumper.Update(slice.get(), {}, {});
  const size_t withCommands = tree.Size();
  // In H.264 the value 3 ends the command list, so with it in the first entry the list shrinks to
  // that one line.
  slice->reordering_l0.reordering_of_pic_nums_idc[0] = 3;
  sliceDumper.Update(slice.get(), {}, {});
  EXPECT_EQ(sliceDumper.Reordering(0).Count(), 1);
  // With 0 back in the first entry nothing ends the list early, so it grows to 33 again and the
  // tree must return to its earlier size.
  slice->reordering_l0.reordering_of_pic_nums_idc[0] = 0;
  sliceDumper.Update(slice.get(), {}, {});
  EXPECT_EQ(sliceDumper.Reordering(0).Count(), 33);
  EXPECT_EQ(tree.Size(), withCommands);
}

}  // namespace
