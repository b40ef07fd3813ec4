// How the MPEG-2 view takes the decoder's record: the hand-over, the
// records it refuses, and the rows it shows of a field picture.

#include <gtest/gtest.h>

#include "mainprog/views/codec_view_factory.h"
#include "mainprog/views/mpeg2/tests/mpeg2_view_harness.h"

namespace {

using namespace mpeg2_view_test;

// Compares the four edges one by one, as RECT brings no equality operator of its own.
bool SameRect(const RECT& r, int left, int top, int right, int bottom) {
  return r.left == left && r.top == top && r.right == right && r.bottom == bottom;
}

TEST(Mpeg2ViewFetch, ConnectNeedsTheDecodersModuleConfig) {
  // The second argument is what differs from the decoder in ViewRig, which connects with the same
  // record parameter; without it Connect has to fail.
  ComPtr<view_test::RecordDecoder> plain(new view_test::RecordDecoder(kMpeg2PictureRecordParam, false));
  SettingsStore settings;
  Mpeg2View view;
  EXPECT_EQ(view.Connect(static_cast<IBaseFilter*>(plain.Get()), &settings), E_FAIL);
  // A failed Connect must leave nothing half connected: a later fetch fails too.
  EXPECT_EQ(view.FetchPictureData(), E_FAIL);
  Mpeg2View unconnected;
  // A null filter is answered with an error code, so a caller needs no check of its own before
  // connecting.
  EXPECT_EQ(unconnected.Connect(nullptr, &settings), E_FAIL);
}

TEST(Mpeg2ViewFetch, FactoryMakesTheViewForTheMpeg2Decoder) {
  PeliskCodecViewFactory factory;
  // The temporary the factory returns lives until the end of this statement, so the pointer taken
  // from it is still valid when it is compared.
  EXPECT_NE(dynamic_cast<Mpeg2View*>(factory.Create(kCodecMpeg2).get()), nullptr);
}

TEST(Mpeg2ViewFetch, BeforeAnyPictureNothingIsAnswered) {
  ViewRig rig;
  RECT r;
  // The point (20, 20) would lie in the second column and row of a picture. With none, the answer
  // is a fixed rectangle at the origin, so callers still get a usable one.
  EXPECT_TRUE(SameRect(*rig.view.GetMbRect(&r, 20, 20), 0, 0, 16, 8));
  EXPECT_EQ(rig.Text(0, 0), "incorrect block info");
  FrameStatistics stats;
  // The queries that fill a caller's object report E_POINTER here, while DrawOverlays below
  // succeeds and draws nothing: painting without a picture is no error.
  EXPECT_EQ(rig.view.GetStatistics(&stats), E_POINTER);
  StreamDescription description;
  EXPECT_EQ(rig.view.GetFileInfoText(&description), E_POINTER);
  HeaderTreeTarget tree(0, 1);
  EXPECT_EQ(rig.view.FillHeadersTree(&tree), E_POINTER);
  EXPECT_EQ(tree.Size(), 0u);
  RecordingCanvas canvas;
  EXPECT_EQ(rig.view.DrawOverlays(canvas), S_OK);
  EXPECT_TRUE(canvas.Calls().empty());
}

TEST(Mpeg2ViewFetch, TheDecodersAnswerDecidesWhetherThereIsAPicture) {
  ViewRig rig;
  BuiltPicture picture(2, 2);
  ASSERT_EQ(rig.Show(picture), S_OK);
  // One Show costs one question to the decoder.
  EXPECT_EQ(rig.decoder->asked, 1);
  // A failing decoder leaves no picture.
  rig.decoder->answer = E_UNEXPECTED;
  // The decoder still holds the good address from Show, so its result alone decides. Its
  // E_UNEXPECTED comes back as E_FAIL, and the picture shown before must be gone.
  EXPECT_EQ(rig.view.FetchPictureData(), E_FAIL);
  EXPECT_EQ(rig.Text(0, 0), "incorrect block info");
  // A null address: no picture, the decoder's own result.
  rig.decoder->answer = S_FALSE;
  rig.decoder->GiveAddress(nullptr);
  EXPECT_EQ(rig.view.FetchPictureData(), S_FALSE);
  EXPECT_EQ(rig.Text(0, 0), "incorrect block info");
  // Only a VT_BYREF address is taken.
  rig.decoder->answer = S_OK;
  // The valid address is handed over again in each round and then the type tag alone is changed,
  // so a refusal can come from nothing but the tag.
  for (VARTYPE type : {VT_EMPTY, VT_I4, VT_UI8, VT_INT}) {
    rig.decoder->GiveAddress(picture.Record());
    rig.decoder->value.vt = type;
    EXPECT_EQ(rig.view.FetchPictureData(), E_FAIL) << type;
    EXPECT_EQ(rig.Text(0, 0), "incorrect block info");
  }
  // The counter is for records that were reached and found impossible. Failed calls, null
  // addresses and wrong types leave it at 0.
  EXPECT_EQ(rig.view.RefusedRecords(), 0u);
}

TEST(Mpeg2ViewFetch, TheCopyOutlivesTheDecodersRecord) {
  ViewRig rig;
  // Held on the heap so that reset() can free both the record and its table while the view lives
  // on; the text below must then come from the view's own copy.
  auto picture = std::make_unique<BuiltPicture>(1, 1);
  picture->Mb(0, 0).quantiser = 9;
  ASSERT_EQ(rig.Show(*picture), S_OK);
  picture.reset();
  EXPECT_NE(rig.Text(0, 0).find("quantizer         : 9\n"), std::string::npos);
}

// One way to spoil a valid record: `what` names it in a failure's trace, `change` edits the
// picture before it is handed over.
struct Refused {
  const char* what;
  std::function<void(BuiltPicture&)> change;
};

TEST(Mpeg2ViewFetch, ImpossibleRecordsLeaveNoPicture) {
  // 257 × 256 is 65792 macroblocks, just over the 65536 of the largest picture. 0x10000 × 0x10000
  // is 2^32, which wraps to 0 in 32 bits and would slip under that limit. Clearing the table makes
  // Record() link a null pointer. The height cases need structure 1 or 2, because a frame
  // picture's rows do not depend on the header.
  const Refused cases[] = {
      {"width 0", [](BuiltPicture& p) { p.info.width_mbs = 0; }},
      {"no rows", [](BuiltPicture& p) { p.info.height_mbs = 0; }},
      {"negative width", [](BuiltPicture& p) { p.info.width_mbs = -4; }},
      {"above 4096 x 4096", [](BuiltPicture& p) { p.info.width_mbs = 257, p.info.height_mbs = 256; }},
      {"sizes that overflow 32 bits", [](BuiltPicture& p) { p.info.width_mbs = p.info.height_mbs = 0x10000; }},
      {"no table", [](BuiltPicture& p) { p.mbs.clear(); }},
      {"field picture of height 0",
       [](BuiltPicture& p) { p.info.picture_structure = 1, p.info.sequence_header.vertical_size_value = 0; }},
      {"field picture of negative height",
       [](BuiltPicture& p) { p.info.picture_structure = 2, p.info.sequence_header.vertical_size_value = -32; }},
  };
  // One view serves all the cases, so the count must rise by exactly one per record.
  ViewRig rig;
  uint32_t refused = 0;
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.what);
    BuiltPicture picture(4, 4);
    c.change(picture);
    // Record() has to follow the change: it links the table as it is at that moment.
    rig.decoder->GiveAddress(picture.Record());
    EXPECT_EQ(rig.view.FetchPictureData(), E_FAIL);
    EXPECT_EQ(rig.view.RefusedRecords(), ++refused);
    EXPECT_EQ(rig.Text(0, 0), "incorrect block info");
    FrameStatistics stats;
    EXPECT_EQ(rig.view.GetStatistics(&stats), E_POINTER);
  }
  // The largest picture taken: 4096 × 4096.
  BuiltPicture largest(256, 256);
  // Exactly 65536 macroblocks are accepted, by the same view that has just refused eight records.
  EXPECT_EQ(rig.Show(largest), S_OK);
}

TEST(Mpeg2ViewFetch, FieldPictureShowsTheRowsOfItsHeightButNoMoreThanItsTable) {
  ViewRig rig;
  // With this setting a field picture's rows appear in table order, so y = 16 * row finds table
  // row `row`.
  rig.Settings([](AppSettings& s) { s.m_eInterlaceView = 1; });
  // 720 × 576: 36 rows, both fields' 18 in the table.
  BuiltPicture full(45, 36, 1);
  full.info.sequence_header.vertical_size_value = 576;
  // Marks the last row, the first to vanish if the height came out too small.
  full.Mb(0, 35).quantiser = 31;
  ASSERT_EQ(rig.Show(full), S_OK);
  EXPECT_NE(rig.Text(0, 16 * 35).find("quantizer         : 31\n"), std::string::npos);
  // 570 lines count a part row as one: still 36.
  full.info.sequence_header.vertical_size_value = 570;
  // The view works on a copy, so a changed header counts only after another Show. 570 / 16 is
  // 35.6, and rounding down would lose row 35.
  ASSERT_EQ(rig.Show(full), S_OK);
  EXPECT_NE(rig.Text(0, 16 * 35).find("quantizer         : 31\n"), std::string::npos);
  // A table of 10 rows under a header of 36: 10 rows shown, nothing read
  // past them, the statistics of those alone.
  BuiltPicture shortTable(45, 10, 2);
  shortTable.info.sequence_header.vertical_size_value = 576;
  ASSERT_EQ(rig.Show(shortTable), S_OK);
  EXPECT_EQ(rig.Text(0, 16 * 10), "incorrect block info");
  // The position reads column x row: 0x9 is column 0, row 9, not a hexadecimal number.
  EXPECT_NE(rig.Text(0, 16 * 9).find("position          : 0x9"), std::string::npos);
  FrameStatistics stats;
  ASSERT_EQ(rig.view.GetStatistics(&stats), S_OK);
  // 45 × 10 macroblocks; the header's 36 rows would have made 1620.
  EXPECT_EQ(stats.mbCount, 450);
  RecordingCanvas canvas;
  EXPECT_EQ(rig.view.DrawQuantiser(canvas, false), S_OK);
  EXPECT_EQ(std::count_if(canvas.Calls().begin(), canvas.Calls().end(),
                          [](const std::string& c) { return c.starts_with("FillRect"); }),
            450);
  // A frame picture shows its table's rows, whatever its header says.
  BuiltPicture frame(2, 3);
  // 1088 lines would be 68 rows, yet y = 48, just below the table's three, is already outside.
  frame.info.sequence_header.vertical_size_value = 1088;
  ASSERT_EQ(rig.Show(frame), S_OK);
  EXPECT_EQ(rig.Text(0, 16 * 3), "incorrect block info");
}

}  // namespace
