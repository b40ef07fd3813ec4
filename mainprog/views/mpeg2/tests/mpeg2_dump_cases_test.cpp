// The six MPEG-2 header blocks from built records: values and names of the
// lines the headers' edge cases touch, the lines a header does not carry,
// and the blocks coming and going with their headers.

#include <gtest/gtest.h>

#include "mainprog/views/mpeg2/tests/mpeg2_view_harness.h"
#include "mainprog/views/tree/tests/tree_rendering.h"

namespace {

using namespace mpeg2_view_test;

// The found flag separates a missing line from one whose value is empty, as the "if" lines have.
struct Shown {
  std::string value;
  bool grey = false;
  bool found = false;
};

// The first line named `name` inside the block that starts with `block`.
Shown Line(const HeaderTreeTarget& tree, const std::string& block, const std::string& name) {
  const TreeSnapshotPtr snapshot = tree.Snapshot();
  bool inside = false;
  for (const TreeRow& row : snapshot->rows) {
    // Each row at depth 0 decides afresh whether the search is inside the wanted block. This
    // matters because names such as extension_start_code_identifier occur in several blocks, and a
    // plain search would stop at the first.
    if (row.depth == 0) inside = row.name == block;
    if (inside && row.depth > 0 && row.name == name)
      return {row.value, row.colour == tree.AbsentColour(), true};
  }
  return {};
}

// Collects the rows at depth 0 in tree order, so comparing the result checks the order of the
// blocks as well as their presence. Closing braces lie one level deeper and do not appear.
std::vector<std::string> Blocks(const HeaderTreeTarget& tree) {
  std::vector<std::string> names;
  const TreeSnapshotPtr snapshot = tree.Snapshot();
  for (const TreeRow& row : snapshot->rows)
    if (row.depth == 0) names.push_back(row.name);
  return names;
}

// One expected line: the change is applied to the record of a fresh picture, and then the named
// line of the block must have this value and colour. An empty change tests the defaults of the
// built picture. Lines that do not apply expect grey, with "na" for elements and an empty value
// for constructs.
struct DumpCase {
  const char* block;
  const char* line;
  std::function<void(Mpeg2PictureInfo&)> change;
  std::string value;
  bool grey = false;
};

TEST(Mpeg2Dumps, LinesShowTheirValuesAndNames) {
  // The cases favour the borders of the value ranges: frame rate codes 0 and 9 on either side of
  // the named ones, and a bit rate of INT32_MAX, whose product by 400 shows that the
  // multiplication is done in more than 32 bits.
  const DumpCase cases[] = {
      {"sequence_header() {", "sequence_header_code", [](Mpeg2PictureInfo&) {}, "000001B3"},
      {"sequence_header() {", "frame_rate_code", [](Mpeg2PictureInfo& r) { r.sequence_header.frame_rate_code = 4; },
       "4 (29.97)"},
      {"sequence_header() {", "frame_rate_code", [](Mpeg2PictureInfo& r) { r.sequence_header.frame_rate_code = 1; },
       "1 (23.98)"},
      {"sequence_header() {", "frame_rate_code", [](Mpeg2PictureInfo& r) { r.sequence_header.frame_rate_code = 0; },
       "0"},
      {"sequence_header() {", "frame_rate_code", [](Mpeg2PictureInfo& r) { r.sequence_header.frame_rate_code = 9; },
       "9"},
      {"sequence_header() {", "bit_rate_value", [](Mpeg2PictureInfo&) {}, "1000 (400000)"},
      {"sequence_header() {", "bit_rate_value",
       [](Mpeg2PictureInfo& r) { r.sequence_header.bit_rate_value = INT32_MAX; }, "2147483647 (858993458800)"},
      {"sequence_header() {", "marker_bit", [](Mpeg2PictureInfo& r) { r.sequence_header.reserved24 = 0; }, "1"},
      {"sequence_header() {", "aspect_ratio_information",
       [](Mpeg2PictureInfo& r) { r.sequence_header.aspect_ratio_information = 5; }, "5 (error)"},
      {"sequence_header() {", "load_intra_quantiser_matrix", [](Mpeg2PictureInfo&) {}, "0 (false)"},
      {"sequence_header() {", "intra_quantiser_matrix[00]", [](Mpeg2PictureInfo&) {}, "na", true},
      {"sequence_header() {", "if (load_intra_quantiser_matrix)", [](Mpeg2PictureInfo&) {}, "", true},
      {"sequence_header() {", "non_intra_quantiser_matrix[63]",
       [](Mpeg2PictureInfo& r) {
         // The flag is needed as well as the value, because without it the element would show
         // "na". Index 63 covers the last line of the matrix.
         r.sequence_header.load_non_intra_quantiser_matrix = 1;
         r.sequence_header.non_intra_quantiser_matrix[63] = 79;
       },
       "79"},
      {"sequence_extension() {", "extension_start_code", [](Mpeg2PictureInfo&) {}, "000001B5"},
      {"sequence_extension() {", "extension_start_code_identifier", [](Mpeg2PictureInfo&) {}, "0001"},
      {"sequence_extension() {", "profile_and_level_indication", [](Mpeg2PictureInfo&) {}, "72 (Main:Main)"},
      {"sequence_extension() {", "profile_and_level_indication",
       [](Mpeg2PictureInfo& r) { r.sequence_extension.profile_and_level_indication = 0x9F; }, "159 (incorrect:Main)"},
      {"sequence_extension() {", "profile_and_level_indication",
       [](Mpeg2PictureInfo& r) { r.sequence_extension.profile_and_level_indication = -1; }, "-1 (incorrect:Main)"},
      {"sequence_extension() {", "progressive_sequence", [](Mpeg2PictureInfo&) {}, "0 (no)"},
      {"sequence_extension() {", "low_delay", [](Mpeg2PictureInfo& r) { r.sequence_extension.low_delay = 1; },
       "1 (yes)"},
      {"sequence_extension() {", "chroma_format", [](Mpeg2PictureInfo&) {}, "1 (4:2:0)"},
      {"sequence_display_extension() {", "extension_start_code_identifier",
       [](Mpeg2PictureInfo& r) { r.sequence_display_extension_present = 1; }, "0010"},
      {"sequence_display_extension() {", "colour_primaries",
       [](Mpeg2PictureInfo& r) { r.sequence_display_extension_present = 1; }, "na", true},
      {"sequence_display_extension() {", "matrix_coefficients",
       [](Mpeg2PictureInfo& r) {
         // Two flags are at work: the present flag brings the block into the tree, and
         // colour_description makes the line inside it apply. The case before sets only the first
         // and therefore expects "na".
         r.sequence_display_extension_present = 1;
         r.sequence_display_extension.colour_description = 1;
         r.sequence_display_extension.matrix_coefficients = 4;
       },
       "4 (FCC)"},
      {"group_of_pictures_header() {", "time_code",
       [](Mpeg2PictureInfo& r) {
         r.gop_header_present = 1;
         // Packs the drop flag 1 at bit 24, hours 1 at bit 19, minutes 2 at bit 13, a marker at
         // bit 12, seconds 3 at bit 6 and pictures 4 at bit 0. The sum is 16777216 + 524288 +
         // 16384 + 4096 + 192 + 4 = 17322180. The marker counts in the number but has no place in
         // the text.
         r.gop_header.time_code = 1 << 24 | 1 << 19 | 2 << 13 | 1 << 12 | 3 << 6 | 4;
       },
       "17322180 (1:01:02:03:04)"},
      {"group_of_pictures_header() {", "group_start_code", [](Mpeg2PictureInfo& r) { r.gop_header_present = 1; },
       "000001B8"},
      {"picture_header() {", "picture_start_code", [](Mpeg2PictureInfo&) {}, "00000100"},
      {"picture_header() {", "picture_coding_type", [](Mpeg2PictureInfo&) {}, "1 (\"I\" intra-coded)"},
      {"picture_header() {", "forward_f_code", [](Mpeg2PictureInfo&) {}, "na", true},
      {"picture_header() {", "full_pel_backward_vector", [](Mpeg2PictureInfo&) {}, "na", true},
      {"picture_header() {", "if (picture_coding_type == 2 || picture_coding_type == 3) {",
       [](Mpeg2PictureInfo&) {}, "", true},
      {"picture_header() {", "forward_f_code",
       [](Mpeg2PictureInfo& r) { r.picture_header.picture_coding_type = 2, r.picture_header.forward_f_code = 7; },
       "7"},
      {"picture_header() {", "backward_f_code", [](Mpeg2PictureInfo& r) { r.picture_header.picture_coding_type = 2; },
       "na", true},
      {"picture_header() {", "backward_f_code",
       [](Mpeg2PictureInfo& r) { r.picture_header.picture_coding_type = 3, r.picture_header.backward_f_code = 7; },
       "7"},
      {"picture_header() {", "picture_coding_type",
       [](Mpeg2PictureInfo& r) { r.picture_header.picture_coding_type = 8; }, "8 (error)"},
      {"picture_coding_extension() {", "extension_start_code", [](Mpeg2PictureInfo&) {}, "B5"},
      {"picture_coding_extension() {", "extension_start_code_identifier", [](Mpeg2PictureInfo&) {}, "1000"},
      {"picture_coding_extension() {", "picture_structure", [](Mpeg2PictureInfo&) {}, "3 (Frame picture)"},
      {"picture_coding_extension() {", "picture_structure",
       [](Mpeg2PictureInfo& r) { r.picture_coding_extension.picture_structure = 7; }, "7 (error)"},
      {"picture_coding_extension() {", "f_code[1][0]",
       [](Mpeg2PictureInfo& r) { r.picture_coding_extension.f_code[1][0] = 5; }, "5"},
      {"picture_coding_extension() {", "field_sequence",
       [](Mpeg2PictureInfo& r) { r.picture_coding_extension.field_sequence = 6; }, "na", true},
      {"picture_coding_extension() {", "field_sequence",
       [](Mpeg2PictureInfo& r) {
         // The same field_sequence as in the case before, which leaves this flag unset and expects
         // "na": only the flag makes the line apply.
         r.picture_coding_extension.composite_display_flag = 1;
         r.picture_coding_extension.field_sequence = 6;
       },
       "6 (frame:4 field:7 )"},
      {"picture_coding_extension() {", "field_sequence",
       [](Mpeg2PictureInfo& r) {
         r.picture_coding_extension.composite_display_flag = 1;
         // One more than the three bits of the field can hold, so it has no name in the table and
         // shows as an error.
         r.picture_coding_extension.field_sequence = 8;
       },
       "8 (error)"},
  };
  for (const DumpCase& c : cases) {
    SCOPED_TRACE(std::string(c.block) + " " + c.line + " " + c.value);
    // The view, the picture and the tree are made anew for each case, so no change carries over
    // into the next.
    ViewRig rig;
    BuiltPicture picture(1, 1);
    // The change has to come before Show, because the view works from its own copy and would not
    // notice a later edit of the record.
    c.change(picture.info);
    ASSERT_EQ(rig.Show(picture), S_OK);
    HeaderTreeTarget tree(kWindowText, kGreyText);
    ASSERT_EQ(rig.view.FillHeadersTree(&tree), S_OK);
    const Shown shown = Line(tree, c.block, c.line);
    // Checked before the value, since a line that was not found comes back with an empty value and
    // would give a misleading comparison.
    ASSERT_TRUE(shown.found);
    EXPECT_EQ(shown.value, c.value);
    EXPECT_EQ(shown.grey, c.grey);
  }
}

TEST(Mpeg2Dumps, SequenceHeaderShowsBothMatricesLineByLine) {
  ViewRig rig;
  BuiltPicture picture(1, 1);
  Mpeg2SequenceHeaderRecord& sh = picture.info.sequence_header;
  sh.load_intra_quantiser_matrix = sh.load_non_intra_quantiser_matrix = 1;
  // The ramps run from 8 to 71 and from 16 to 79. Neighbouring elements differ, and so do the two
  // matrices at the same index, so a shifted index or swapped matrices would show.
  for (int i = 0; i < 64; ++i) sh.intra_quantiser_matrix[i] = 8 + i, sh.non_intra_quantiser_matrix[i] = 16 + i;
  ASSERT_EQ(rig.Show(picture), S_OK);
  HeaderTreeTarget tree(kWindowText, kGreyText);
  ASSERT_EQ(rig.view.FillHeadersTree(&tree), S_OK);
  const std::string text = RenderTree(tree);
  // One search string spans the "if" line and the first element, which proves that the element
  // follows directly and sits one level deeper.
  const size_t intra = text.find("  if (load_intra_quantiser_matrix) [b]\n    intra_quantiser_matrix[00] = 8\n");
  ASSERT_NE(intra, std::string::npos) << text;
  for (int i = 0; i < 64; ++i) {
    char line[64];
    // The four leading spaces are part of the search: without them the intra name would also match
    // inside the non-intra lines. The longest line has 40 characters, well within the buffer.
    std::snprintf(line, sizeof line, "    intra_quantiser_matrix[%02d] = %d\n", i, 8 + i);
    EXPECT_NE(text.find(line), std::string::npos) << line;
    std::snprintf(line, sizeof line, "    non_intra_quantiser_matrix[%02d] = %d\n", i, 16 + i);
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  // Neither construct closes; the block does, after the second matrix.
  EXPECT_NE(text.find("    non_intra_quantiser_matrix[63] = 79\n  } [b]\nsequence_extension() { [b]\n"),
            std::string::npos);
}

// One view and one tree serve the whole test, and each step builds on the tree the step before
// left behind, so the order of the steps matters.
TEST(Mpeg2Dumps, BlocksFollowTheirPresentFlags) {
  ViewRig rig;
  HeaderTreeTarget tree(kWindowText, kGreyText);
  // Nothing has been fetched yet, so there is no record to fill the tree from. The null target
  // further down is tried with a picture present, which keeps the two causes of E_POINTER apart.
  EXPECT_EQ(rig.view.FillHeadersTree(&tree), E_POINTER);
  BuiltPicture picture(1, 1);
  picture.info.gop_header_present = 1;
  ASSERT_EQ(rig.Show(picture), S_OK);
  EXPECT_EQ(rig.view.FillHeadersTree(nullptr), E_POINTER);
  ASSERT_EQ(rig.view.FillHeadersTree(&tree), S_OK);
  // The display extension is missing because its present flag has not been set; the group of
  // pictures header is there because the test switched it on.
  EXPECT_EQ(Blocks(tree), (std::vector<std::string>{"sequence_header() {", "sequence_extension() {",
                                                    "group_of_pictures_header() {", "picture_header() {",
                                                    "picture_coding_extension() {"}));
  const size_t lines = tree.Size();
  // Refreshing keeps the lines; a header gone takes its block away.
  ASSERT_EQ(rig.view.FillHeadersTree(&tree), S_OK);
  // An unchanged line count shows that a second fill with the same headers updates the existing
  // lines and does not append them again.
  EXPECT_EQ(tree.Size(), lines);
  // Clearing the flags affects the view only after the next Show, which replaces its copy.
  picture.info.gop_header_present = 0;
  picture.info.sequence_extension_present = 0;
  ASSERT_EQ(rig.Show(picture), S_OK);
  ASSERT_EQ(rig.view.FillHeadersTree(&tree), S_OK);
  EXPECT_EQ(Blocks(tree), (std::vector<std::string>{"sequence_header() {", "picture_header() {",
                                                    "picture_coding_extension() {"}));
  // Back again: at the end, in the order they were made.
  picture.info.gop_header_present = 1;
  picture.info.sequence_extension_present = 1;
  // This block appears for the first time here, together with two that return, so the expected
  // order covers new and returning blocks alike.
  picture.info.sequence_display_extension_present = 1;
  ASSERT_EQ(rig.Show(picture), S_OK);
  ASSERT_EQ(rig.view.FillHeadersTree(&tree), S_OK);
  EXPECT_EQ(Blocks(tree), (std::vector<std::string>{"sequence_header() {", "picture_header() {",
                                                    "picture_coding_extension() {", "sequence_extension() {",
                                                    "sequence_display_extension() {",
                                                    "group_of_pictures_header() {"}));
  // Without a picture the tree stays as it is.
  rig.decoder->GiveAddress(nullptr);
  // The result is ignored because a null address answers whatever the decoder returned; the test
  // needs only that the picture is gone.
  rig.view.FetchPictureData();
  EXPECT_EQ(rig.view.FillHeadersTree(&tree), E_POINTER);
  // The six blocks of the last successful fill are still there, so a failed fill does not clear
  // the tree.
  EXPECT_EQ(Blocks(tree).size(), 6u);
}

}  // namespace
