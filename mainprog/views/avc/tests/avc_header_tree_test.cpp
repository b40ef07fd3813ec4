// The header tree of the H.264 view: which blocks a refresh makes, keeps,
// rebuilds or removes, the root order, the results, and the golden tree of
// one fixture picture.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "mainprog/views/avc/avc_header_tree.h"
#include "mainprog/views/avc/tests/avc_stream_records.h"
#include "mainprog/views/tree/tests/tree_rendering.h"
#include "tests/support/test_data.h"

namespace {

using namespace avc_records;

// A picture as the view copies it: the set tables, its slices and SEI.
struct Picture {
  // The trailing parentheses value-initialise the slots, so a test fills in only the fields it
  // needs. The arrays live on the heap because the record tables are too bulky to build up on the
  // stack.
  std::unique_ptr<AvcSpsRecord[]> sps{new AvcSpsRecord[kAvcSpsSlots]()};
  std::unique_ptr<AvcPpsRecord[]> pps{new AvcPpsRecord[kAvcPpsSlots]()};
  std::vector<AvcSliceRecord> slices;
  std::unique_ptr<AvcSeiRecord[]> seiRecords{new AvcSeiRecord[kAvcSeiSlots]()};
  SeiStore sei;

  // Slot 0 of both tables is valid from the start, so every tree filled from a new Picture opens
  // with one SPS and one PPS block. Those are the two extra roots in the counts the tests expect.
  Picture() {
    sps[0].valid = 1;
    pps[0].valid = 1;
  }
  // Replaces all slices by fresh records, so edits made to an earlier slice are lost. The tests
  // call View() again after a change of count, because the view was built from the vector as it
  // was before.
  void SetSlices(size_t count) { slices.assign(count, AvcSliceRecord{}); }
  // The fill goes through the store, so records must be filled in before this call and SetSei
  // called again after an edit. A failed ASSERT_TRUE leaves this helper only; the calling test
  // still runs on.
  void SetSei(int count) { ASSERT_TRUE(sei.Copy(count, std::span<const AvcSeiRecord>(seiRecords.get(), kAvcSeiSlots))); }
  // The view points into this Picture, at least for the SEI store, so the Picture must outlive
  // each Fill that uses it.
  AvcHeaderPicture View() const {
    return {{sps.get(), kAvcSpsSlots}, {pps.get(), kAvcPpsSlots}, slices, &sei};
  }
};

// The first line of every root-level block, in order.
std::vector<std::string> RootLines(const HeaderTreeTarget& tree) {
  std::vector<std::string> lines;
  for (TreeHandle item : tree.RootItems()) lines.push_back(tree.Find(item)->name);
  return lines;
}

// The handle of a block's opening line serves as its identity: equal handles before and after a
// Fill mean the block was refreshed in place, different ones mean it was built anew.
std::vector<TreeHandle> SliceHandles(const AvcHeaderTree& headers) {
  std::vector<TreeHandle> handles;
  for (int i = 0; i < headers.SliceDumpers(); ++i) handles.push_back(headers.Slice(i)->OpenBlockItem());
  return handles;
}

TEST(AvcHeaderTree, RootListsSetsThenSlicesThenSei) {
  auto picture = std::make_unique<Picture>();
  picture->SetSlices(2);
  picture->seiRecords[0].recovery_point.present = 1;
  picture->SetSei(1);
  HeaderTreeTarget tree(kWindowText, kGreyText);
  AvcHeaderTree headers;
  const AvcHeaderPicture view = picture->View();
  EXPECT_EQ(headers.Fill(&tree, &view), S_OK);
  EXPECT_EQ(RootLines(tree), (std::vector<std::string>{"[00]seq_parameter_set_rbsp() {", "[00]pic_parameter_set_rbsp() {",
                                                       "[00]slice_header() {", "[01]slice_header() {", "[00]sei() {"}));
}

TEST(AvcHeaderTree, ADifferentSliceCountRebuildsEverySliceBlock) {
  auto picture = std::make_unique<Picture>();
  picture->SetSlices(4);
  HeaderTreeTarget tree(kWindowText, kGreyText);
  AvcHeaderTree headers;
  AvcHeaderPicture view = picture->View();
  ASSERT_EQ(headers.Fill(&tree, &view), S_OK);
  // Taken before the second Fill, because the comparison needs the handles of the four old blocks.
  // The loop below runs over the three new ones, so its index stays within both vectors.
  const std::vector<TreeHandle> before = SliceHandles(headers);
  picture->SetSlices(3);
  view = picture->View();
  ASSERT_EQ(headers.Fill(&tree, &view), S_OK);
  const std::vector<TreeHandle> after = SliceHandles(headers);
  ASSERT_EQ(after.size(), 3u);
  for (size_t i = 0; i < after.size(); ++i) EXPECT_NE(after[i], before[i]) << "slice " << i << " kept its block";
  EXPECT_EQ(RootLines(tree).size(), 2u + 3u);
  // With three slices the last index is 02. A surviving fourth block would show here as [03], or
  // in the root count above as a sixth line.
  EXPECT_EQ(RootLines(tree).back(), "[02]slice_header() {");
}

TEST(AvcHeaderTree, TheSameSliceCountOnlyRefreshesValues) {
  auto picture = std::make_unique<Picture>();
  picture->SetSlices(3);
  HeaderTreeTarget tree(kWindowText, kGreyText);
  AvcHeaderTree headers;
  AvcHeaderPicture view = picture->View();
  ASSERT_EQ(headers.Fill(&tree, &view), S_OK);
  const std::vector<TreeHandle> before = SliceHandles(headers);
  // The view is not taken again: the vector keeps its size, and the test expects the value 99 to
  // arrive through the view it already has.
  picture->slices[1].first_mb_in_slice = 99;
  ASSERT_EQ(headers.Fill(&tree, &view), S_OK);
  EXPECT_EQ(SliceHandles(headers), before);
  EXPECT_NE(RenderTree(tree).find("first_mb_in_slice = 99\n"), std::string::npos);
}

TEST(AvcHeaderTree, ASetValidLaterIsAppendedAfterSlicesAndSei) {
  auto picture = std::make_unique<Picture>();
  picture->SetSlices(1);
  picture->seiRecords[0].recovery_point.present = 1;
  picture->SetSei(1);
  HeaderTreeTarget tree(kWindowText, kGreyText);
  AvcHeaderTree headers;
  AvcHeaderPicture view = picture->View();
  ASSERT_EQ(headers.Fill(&tree, &view), S_OK);
  // Slot 3 becomes valid only after the first Fill has laid out the roots. Its block is expected
  // at the very end, not beside SPS 0, since blocks already in the tree keep their places.
  picture->sps[3].valid = 1;
  ASSERT_EQ(headers.Fill(&tree, &view), S_OK);
  EXPECT_EQ(RootLines(tree), (std::vector<std::string>{"[00]seq_parameter_set_rbsp() {", "[00]pic_parameter_set_rbsp() {",
                                                       "[00]slice_header() {", "[00]sei() {",
                                                       "[03]seq_parameter_set_rbsp() {"}));
}

TEST(AvcHeaderTree, FewerSeiUnitsLeaveTheSurplusBlocksWithTheirValues) {
  auto picture = std::make_unique<Picture>();
  // The first value is the present flag and the second recovery_frame_cnt, so unit 0 starts with
  // 10 and unit 1 with 11.
  for (int i = 0; i < 2; ++i) picture->seiRecords[static_cast<size_t>(i)].recovery_point = {1, 10 + i, 0, 0, 0};
  picture->SetSei(2);
  HeaderTreeTarget tree(kWindowText, kGreyText);
  AvcHeaderTree headers;
  AvcHeaderPicture view = picture->View();
  ASSERT_EQ(headers.Fill(&tree, &view), S_OK);
  picture->seiRecords[0].recovery_point.recovery_frame_cnt = 20;
  // The second record changes too, but SetSei(1) then passes on one unit only. Block 0 must
  // therefore show 20, while block 1 still shows its old 11 and not 21.
  picture->seiRecords[1].recovery_point.recovery_frame_cnt = 21;
  picture->SetSei(1);
  ASSERT_EQ(headers.Fill(&tree, &view), S_OK);
  const std::string rendered = RenderTree(tree);
  EXPECT_NE(rendered.find("[00]sei() { [b]\n  recovery_point() { [b]\n    recovery_frame_cnt = 20\n"), std::string::npos);
  EXPECT_NE(rendered.find("[01]sei() { [b]\n  recovery_point() { [b]\n    recovery_frame_cnt = 11\n"), std::string::npos)
      << rendered;
}

TEST(AvcHeaderTree, NullControlChangesNothingWithOrWithoutAPicture) {
  auto picture = std::make_unique<Picture>();
  picture->SetSlices(2);
  HeaderTreeTarget tree(kWindowText, kGreyText);
  AvcHeaderTree headers;
  const AvcHeaderPicture view = picture->View();
  ASSERT_EQ(headers.Fill(&tree, &view), S_OK);
  const std::string shown = RenderTree(tree);
  EXPECT_EQ(headers.Fill(nullptr, &view), E_POINTER);
  EXPECT_EQ(headers.Fill(nullptr, nullptr), E_POINTER);
  EXPECT_EQ(RenderTree(tree), shown);
  // The slice dumpers are counted as well as the rendered text, so a refused call must leave the
  // blocks' own state as it was, not just the control.
  EXPECT_EQ(headers.SliceDumpers(), 2);
}

TEST(AvcHeaderTree, NoPictureEmptiesTheTree) {
  auto picture = std::make_unique<Picture>();
  picture->SetSlices(2);
  picture->SetSei(1);
  HeaderTreeTarget tree(kWindowText, kGreyText);
  AvcHeaderTree headers;
  AvcHeaderPicture view = picture->View();
  ASSERT_EQ(headers.Fill(&tree, &view), S_OK);
  EXPECT_EQ(headers.Fill(&tree, nullptr), E_POINTER);
  // A null picture still returns E_POINTER, as a null control does, but here the tree is cleared,
  // so the result alone does not tell the two cases apart.
  EXPECT_EQ(tree.Size(), 0u);
  // The next picture builds every block again.
  ASSERT_EQ(headers.Fill(&tree, &view), S_OK);
  // Two sets, two slices and one SEI unit make five. The SEI record has no message present, yet
  // its unit still gets a root block.
  EXPECT_EQ(RootLines(tree).size(), 5u);
}

void ExpectGolden(const std::string& rendered, const std::string& file) {
  const std::string path = std::string(AVC_GOLDEN_DIR) + "/" + file;
  // When the variable is set, to whatever value, the rendered tree replaces the golden file and
  // nothing is compared. A run meant to check the tree must leave it unset.
  if (std::getenv("VELORAN_WRITE_GOLDEN")) {
    std::ofstream(path) << rendered;
    return;
  }
  std::ifstream in(path);
  ASSERT_TRUE(in) << "no golden file " << path;
  std::stringstream golden;
  golden << in.rdbuf();
  EXPECT_EQ(rendered, golden.str()) << file;
}

TEST(AvcHeaderTreeGolden, FirstPictureOfEightSlices) {
  const auto es = test_support::ReadTestData("es_h264_slices8.264");
  avc_test::AvcStreamRecords records;
  auto picture = std::make_unique<Picture>();
  int sei = 0;
  for (auto [nal, size] : avc_test::NalUnits(es)) {
    const auto unit = records.Read(nal, size);
    if (unit == avc_test::AvcStreamRecords::Unit::kSlice) picture->slices.push_back(records.Slice());
    // SEI units past the last slot are skipped, since the index would run off the array. Slices
    // need no such limit because the loop ends at the eighth.
    if (unit == avc_test::AvcStreamRecords::Unit::kSei && sei < kAvcSeiSlots)
      picture->seiRecords[static_cast<size_t>(sei++)] = records.Sei();
    if (picture->slices.size() == 8) break;
  }
  ASSERT_EQ(picture->slices.size(), 8u);
  ASSERT_GT(sei, 0);
  // Copied after the loop, so the tables are those in force at the eighth slice. Whole tables are
  // copied, which also replaces the slots the constructor had marked valid.
  std::copy(records.SpsTable().begin(), records.SpsTable().end(), picture->sps.get());
  std::copy(records.PpsTable().begin(), records.PpsTable().end(), picture->pps.get());
  picture->SetSei(sei);
  HeaderTreeTarget tree(kWindowText, kGreyText);
  AvcHeaderTree headers;
  const AvcHeaderPicture view = picture->View();
  ASSERT_EQ(headers.Fill(&tree, &view), S_OK);
  std::vector<std::string> roots = RootLines(tree);
  // One SPS, one PPS, eight slices and one SEI unit make eleven, which puts the first slice at
  // index 2 and the SEI block last.
  ASSERT_EQ(roots.size(), 11u);
  EXPECT_EQ(roots.front(), "[00]seq_parameter_set_rbsp() {");
  EXPECT_EQ(roots[2], "[00]slice_header() {");
  EXPECT_EQ(roots.back(), "[00]sei() {");
  ExpectGolden(RenderTree(tree), "slices8_header_tree.txt");
}

}  // namespace
