// Whole dumps of fixture headers, rendered as text (tree_rendering.h) and
// compared with the files in golden/. With VELORAN_WRITE_GOLDEN=1 in the
// environment the files are written instead (review them before committing).

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "mainprog/views/avc/pps_dumper.h"
#include "mainprog/views/avc/slice_header_dumper.h"
#include "mainprog/views/avc/sps_dumper.h"
#include "mainprog/views/avc/tests/avc_stream_records.h"
#include "mainprog/views/tree/tests/tree_rendering.h"
#include "tests/support/test_data.h"

namespace {

using avc_test::AvcStreamRecords;

// Compares the text with the golden file, or with the variable set writes that file and returns. A
// write run therefore compares nothing here, and just the callers' own checks can still fail.
void ExpectGolden(const std::string& rendered, const std::string& file) {
  const std::string path = std::string(AVC_GOLDEN_DIR) + "/" + file;
  if (std::getenv("VELORAN_WRITE_GOLDEN")) {
    std::ofstream(path) << rendered;
    return;
  }
  std::ifstream in(path);
  // A failed ASSERT leaves this helper but not the test that called it, which is why the tests
  // call it as their last step.
  ASSERT_TRUE(in) << "no golden file " << path;
  std::stringstream golden;
  golden << in.rdbuf();
  EXPECT_EQ(rendered, golden.str()) << file;
}

// Reads the fixture's units in order until `stop` answers true after one.
void ReadUntil(AvcStreamRecords& records, const std::vector<uint8_t>& es,
               const std::function<bool(AvcStreamRecords::Unit)>& stop) {
  // The unit is read before `stop` is asked, so the unit that ends the loop is already in the
  // records. If `stop` never answers true, the whole stream is read.
  for (auto [nal, size] : avc_test::NalUnits(es))
    if (stop(records.Read(nal, size))) return;
}

TEST(AvcDumpGolden, ParameterSetsWithIdThreeOfACavlcStream) {
  const auto es = test_support::ReadTestData("es_h264_cavlc_id3.264");
  AvcStreamRecords records;
  // Stops at the first PPS of any id. The set with id 3 has to be complete by then, because the
  // tables are indexed by id below.
  ReadUntil(records, es, [](AvcStreamRecords::Unit u) { return u == AvcStreamRecords::Unit::kPps; });
  HeaderTreeTarget tree(kWindowText, kGreyText);
  SpsDumper sps;
  sps.Attach(&tree, kTreeRoot, 3);
  sps.Update(&records.SpsTable()[3]);
  PpsDumper pps;
  pps.Attach(&tree, kTreeRoot, 3);
  // The PPS dumper takes the whole SPS table, not one record. Both dumpers hang under the same
  // root, so one rendering holds both sets.
  pps.Update(&records.PpsTable()[3], records.SpsTable());
  const std::string rendered = RenderTree(tree);
  // These searches also run when golden files are being written, so they guard the main lines even
  // then. The number given to Attach comes back as the [03] prefix.
  EXPECT_NE(rendered.find("[03]seq_parameter_set_rbsp() { [b]\n"), std::string::npos);
  EXPECT_NE(rendered.find("[03]pic_parameter_set_rbsp() { [b]\n"), std::string::npos);
  EXPECT_NE(rendered.find("  entropy_coding_mode_flag = 0 (CAVLC)\n"), std::string::npos);
  ExpectGolden(rendered, "cavlc_id3_parameter_sets.txt");
}

TEST(AvcDumpGolden, SequenceSetWithVuiAndNalHrd) {
  const auto es = test_support::ReadTestData("es_h264_hrd.264");
  AvcStreamRecords records;
  ReadUntil(records, es, [](AvcStreamRecords::Unit u) { return u == AvcStreamRecords::Unit::kSps; });
  // Checks the fixture itself: without this flag the NAL HRD expected below would have no source.
  ASSERT_TRUE(records.SpsTable()[0].vui.nal_hrd_parameters_present_flag);
  HeaderTreeTarget tree(kWindowText, kGreyText);
  SpsDumper sps;
  sps.Attach(&tree, kTreeRoot, 0);
  sps.Update(&records.SpsTable()[0]);
  // ASSERT, not EXPECT, because the next two lines go through this pointer.
  ASSERT_NE(sps.Vui(), nullptr);
  EXPECT_NE(sps.Vui()->NalHrd(), nullptr);
  EXPECT_EQ(sps.Vui()->VclHrd(), nullptr);
  ExpectGolden(RenderTree(tree), "hrd_sequence_set.txt");
}

TEST(AvcDumpGolden, SliceHeaderOfAnInterlacedStreamShowsTheFieldLines) {
  const auto es = test_support::ReadTestData("es_h264_interlaced.264");
  AvcStreamRecords records;
  ReadUntil(records, es, [](AvcStreamRecords::Unit u) { return u == AvcStreamRecords::Unit::kSlice; });
  // The field lines looked for below appear under !frame_mbs_only_flag, so the stream has to carry
  // 0 here.
  ASSERT_EQ(records.SpsTable()[0].frame_mbs_only_flag, 0);
  HeaderTreeTarget tree(kWindowText, kGreyText);
  SliceHeaderDumper slice;
  slice.Attach(&tree, kTreeRoot, 0);
  slice.Update(&records.Slice(), records.SpsTable(), records.PpsTable());
  const std::string rendered = RenderTree(tree);
  // One search string spans both lines, so field_pic_flag must come directly under its condition
  // and one level deeper.
  EXPECT_NE(rendered.find("  if (!frame_mbs_only_flag) { [b]\n    field_pic_flag = 0 (frame)\n"), std::string::npos);
  ExpectGolden(rendered, "interlaced_slice_header.txt");
}

TEST(AvcDumpGolden, FourFourFourParameterSetsShowTheHighBlockAndTwelveLists) {
  const auto es = test_support::ReadTestData("es_h264_444.264");
  AvcStreamRecords records;
  ReadUntil(records, es, [](AvcStreamRecords::Unit u) { return u == AvcStreamRecords::Unit::kPps; });
  HeaderTreeTarget tree(kWindowText, kGreyText);
  SpsDumper sps;
  sps.Attach(&tree, kTreeRoot, 0);
  sps.Update(&records.SpsTable()[0]);
  PpsDumper pps;
  pps.Attach(&tree, kTreeRoot, 0);
  pps.Update(&records.PpsTable()[0], records.SpsTable());
  const std::string rendered = RenderTree(tree);
  EXPECT_NE(rendered.find("    chroma_format_idc = 3 (4:4:4)\n"), std::string::npos);
  // Index 11 is the last of twelve lists: six 4x4 and six 8x8. With another chroma format H.264
  // has just two 8x8 lists, so the last index would be 7.
  EXPECT_NE(rendered.find("        if (pic_scaling_list_present_flag[11]) [b] (grey)\n"), std::string::npos);
  ExpectGolden(rendered, "444_parameter_sets.txt");
}

TEST(AvcDumpGolden, EightSlicesOfOnePicture) {
  const auto es = test_support::ReadTestData("es_h264_slices8.264");
  AvcStreamRecords records;
  HeaderTreeTarget tree(kWindowText, kGreyText);
  // Each dumper sits behind a pointer and keeps its address while the vector grows.
  std::vector<std::unique_ptr<SliceHeaderDumper>> slices;
  ReadUntil(records, es, [&](AvcStreamRecords::Unit u) {
    // Other units are read into the records but not shown, which is how the parameter sets get
    // there ahead of the slices.
    if (u != AvcStreamRecords::Unit::kSlice) return false;
    auto& dumper = slices.emplace_back(std::make_unique<SliceHeaderDumper>());
    // The vector already counts the new dumper, so the first slice gets number 0 and the eighth
    // gets 7.
    dumper->Attach(&tree, kTreeRoot, static_cast<int>(slices.size()) - 1);
    // Dumped inside the callback, while Slice() still gives the unit just read.
    dumper->Update(&records.Slice(), records.SpsTable(), records.PpsTable());
    return slices.size() == 8;
  });
  // A stream with fewer slices would end the loop early with a shorter vector.
  ASSERT_EQ(slices.size(), 8u);
  ExpectGolden(RenderTree(tree), "slices8_first_picture.txt");
}

}  // namespace
