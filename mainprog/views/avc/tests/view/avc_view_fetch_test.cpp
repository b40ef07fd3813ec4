// The H.264 view's picture: connecting, fetching and refusing records, the
// display map and the macroblock geometry.

#include <gtest/gtest.h>

#include "mainprog/views/avc/tests/view/avc_view_harness.h"
#include "mainprog/views/codec_view_factory.h"
#include "mainprog/views/mpeg2/mpeg2_view.h"
#include "mainprog/views/mpeg4/mpeg4_view.h"

namespace {

using namespace avc_view_test;

// Each view lacks one thing: `a` the filter, `b` the settings, and `c` gets a decoder built
// without its module configuration. A view that failed to connect also refuses to fetch and draw.
TEST(AvcViewConnect, NeedsDecoderSettingsAndModuleConfig) {
  SettingsStore settings;
  ComPtr<RecordDecoder> plain(new RecordDecoder(false)), configured(new RecordDecoder);
  AvcView a, b, c;
  EXPECT_EQ(a.Connect(nullptr, &settings), E_FAIL);
  EXPECT_EQ(b.Connect(static_cast<IBaseFilter*>(configured.Get()), nullptr), E_FAIL);
  EXPECT_EQ(c.Connect(static_cast<IBaseFilter*>(plain.Get()), &settings), E_FAIL);
  EXPECT_EQ(c.FetchPictureData(), E_FAIL);
  RecordingCanvas canvas;
  EXPECT_EQ(a.DrawOverlays(canvas), E_FAIL);
}

TEST(AvcViewConnect, FactoryMakesTheViewOfEachCodec) {
  PeliskCodecViewFactory factory;
  EXPECT_NE(dynamic_cast<AvcView*>(factory.Create(kCodecAvc).get()), nullptr);
  EXPECT_NE(dynamic_cast<Mpeg4View*>(factory.Create(kCodecMpeg4).get()), nullptr);
  EXPECT_NE(dynamic_cast<Mpeg2View*>(factory.Create(kCodecMpeg2).get()), nullptr);
  EXPECT_EQ(factory.Create(kCodecNone), nullptr);
}

TEST(AvcViewFetch, CopyOutlivesTheDecodersRecord) {
  ViewRig rig;
  auto picture = std::make_unique<BuiltPicture>(2, 1);
  // Built macroblocks start as intra, so this one must be made inter before its motion vector
  // counts.
  MakeInter(picture->Mb(1, 0), kP);
  picture->Mb(1, 0).mv[0] = {-7, 9, 0, 0};
  picture->Mb(1, 0).pred_direction[0] = 1;
  ASSERT_EQ(rig.Show(*picture), S_OK);
  // The decoder reuses and frees its memory; the view keeps its own.
  picture->Mb(1, 0).mv[0] = {100, 100, 0, 0};
  picture.reset();
  std::string text;
  // Point (16, 0) lies in column 16 / 16 = 1, the macroblock changed above.
  ASSERT_EQ(rig.view.GetMbInfoText(16, 0, &text), S_OK);
  EXPECT_NE(text.find("  -7,   9, 0|"), std::string::npos) << text;
}

// A good picture is fetched before each kind of failure, so an empty result proves that the old
// picture was dropped, not that there never was one.
TEST(AvcViewFetch, NullAddressFailureAndOtherVariantTypesLeaveNoPicture) {
  ViewRig rig;
  BuiltPicture picture(2, 2);
  RecordingCanvas canvas;
  // With an overlay switched on, an empty canvas can only mean that there is no picture to draw.
  rig.Settings([](AppSettings& s) { s.m_bMbQuantVisible = 1; });

  ASSERT_EQ(rig.Show(picture), S_OK);
  rig.decoder->Give(nullptr);
  rig.decoder->answer = S_FALSE;
  EXPECT_EQ(rig.view.FetchPictureData(), S_FALSE);  // the decoder's own answer
  EXPECT_EQ(rig.view.MbAtPoint(0, 0), nullptr);
  EXPECT_EQ(rig.view.DrawOverlays(canvas), S_OK);
  EXPECT_TRUE(canvas.Calls().empty());

  rig.decoder->answer = S_OK;
  ASSERT_EQ(rig.Show(picture), S_OK);
  rig.decoder->answer = E_UNEXPECTED;
  // Unlike S_FALSE, which is passed on, a failing answer from the decoder comes back as E_FAIL.
  EXPECT_EQ(rig.view.FetchPictureData(), E_FAIL);
  EXPECT_EQ(rig.view.MbAtPoint(0, 0), nullptr);

  // A 32-bit integer where the address should be is no address.
  rig.decoder->answer = S_OK;
  for (VARTYPE type : {VARTYPE(VT_I4), VARTYPE(VT_UI8), VARTYPE(VT_EMPTY), VARTYPE(VT_BYREF | VT_I4)}) {
    ASSERT_EQ(rig.Show(picture), S_OK);
    // Only the type tag changes and the value still carries the address, so the refusal rests on
    // the tag alone.
    rig.decoder->value.vt = type;
    EXPECT_EQ(rig.view.FetchPictureData(), E_FAIL) << type;
    EXPECT_EQ(rig.view.MbAtPoint(0, 0), nullptr);
  }
  EXPECT_EQ(rig.view.BuildMbMap(), E_PENDING);
  // Failed answers and wrong types are not counted as refused; the count covers records that were
  // reached and then rejected.
  EXPECT_EQ(rig.view.RefusedRecords(), 0u);
}

TEST(AvcViewFetch, ImpossibleRecordsAreRefusedAndCounted) {
  struct Case {
    const char* what;
    int width, height;
    std::function<void(AvcPictureInfo&)> spoil;
  };
  // The limit is 512 x 272 macroblocks of 16 pixels, so width 513 is one too many. 65536 x 65536
  // is 2^32, which wraps to 0 in 32 bits and would pass a check made on the product. A slice that
  // is its own successor would keep an unbounded walk going forever.
  const Case cases[] = {
      {"width 0", 1, 1, [](AvcPictureInfo& r) { r.width_mbs = 0; }},
      {"height -1", 1, 1, [](AvcPictureInfo& r) { r.height_mbs = -1; }},
      {"larger than 8192 x 4352", 1, 1, [](AvcPictureInfo& r) { r.width_mbs = 513, r.height_mbs = 272; }},
      {"products that wrap 32 bits", 1, 1, [](AvcPictureInfo& r) { r.width_mbs = 65536, r.height_mbs = 65536; }},
      {"no macroblocks", 1, 1, [](AvcPictureInfo& r) { r.mbs = nullptr; }},
      {"no sequence parameter sets", 1, 1, [](AvcPictureInfo& r) { r.sps = nullptr; }},
      {"a slice list that loops", 2, 1, [](AvcPictureInfo& r) { r.slices->next = r.slices; }},
  };
  ViewRig rig;
  uint32_t refused = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BuiltPicture picture(c.width, c.height);
    // The looping case writes through `slices`, so the list needs at least one node.
    picture.AddSlice(0);
    ASSERT_EQ(rig.Show(picture), S_OK);
    c.spoil(*picture.info);
    // Given directly, not through Show, because Show calls Record, which links the tables again
    // and would undo the null pointers and the loop.
    rig.decoder->Give(picture.info.get());
    EXPECT_EQ(rig.view.FetchPictureData(), E_FAIL);
    // The rig is shared by all cases, so the count must grow by exactly one for each.
    EXPECT_EQ(rig.view.RefusedRecords(), ++refused);
    FrameStatistics stats;
    EXPECT_EQ(rig.view.GetStatistics(&stats), E_POINTER);
  }
  // The largest picture itself is taken.
  BuiltPicture largest(512, 272);
  EXPECT_EQ(rig.Show(largest), S_OK);
}

TEST(AvcViewGeometry, PointsMapToMacroblocksByTruncation) {
  ViewRig rig;
  RECT r;
  EXPECT_EQ(*rig.view.GetMbRect(&r, 5, 5), (RECT{0, 0, 16, 16}));  // no picture yet
  BuiltPicture picture(3, 2);
  ASSERT_EQ(rig.Show(picture), S_OK);
  struct Case {
    int x, y;
    RECT rect;
    int address;  // -1: none
  } const cases[] = {
      {0, 0, {0, 0, 16, 16}, 0},       {47, 31, {32, 16, 48, 32}, 5}, {-5, 20, {0, 16, 16, 32}, 3},
      {-16, 20, {0, 0, 16, 16}, -1},  {48, 0, {0, 0, 16, 16}, -1},   {20, 32, {0, 0, 16, 16}, -1},
      {20, -15, {16, 0, 32, 16}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(*rig.view.GetMbRect(&r, c.x, c.y), c.rect);
    const AvcMbInfo* mb = rig.view.MbAtPoint(c.x, c.y);
    EXPECT_EQ(mb ? mb->mb_addr : -1, c.address);
  }
}

// A field pair of 1 × 6 macroblocks: storage rows 0..2 are the top field's,
// 3..5 the bottom field's, each record at its row within its field.
BuiltPicture FieldPair() {
  BuiltPicture picture(1, 6);
  picture.info->interlace = 1;
  for (int i = 0; i < 6; ++i) {
    // Storage row 4 becomes row 1 of the bottom field. The address stays the storage index, so the
    // addresses displayed name the storage rows directly.
    picture.Mb(0, i).row = i % 3;
    picture.Mb(0, i).picture_structure = i < 3 ? 1 : 2;
  }
  return picture;
}

// Samples the top left pixel of each macroblock row in column 0; -1 stands for an empty slot.
std::vector<int> DisplayedAddresses(AvcView& view, int rows) {
  std::vector<int> shown;
  for (int d = 0; d < rows; ++d) {
    const AvcMbInfo* mb = view.MbAtPoint(0, 16 * d);
    shown.push_back(mb ? mb->mb_addr : -1);
  }
  return shown;
}

TEST(AvcViewMap, FieldPairInterleavesOrStaysSolid) {
  ViewRig rig;
  BuiltPicture picture = FieldPair();
  ASSERT_EQ(rig.Show(picture), S_OK);
  EXPECT_EQ(rig.view.IsInterlacedPicture(), 1);
  EXPECT_TRUE(rig.view.UseSolidFields());
  // Interleaved, display row d takes row d / 2 of the top field when d is even and of the bottom
  // field when odd: d = 3 gives bottom row 1, storage row 4. With m_eInterlaceView at 1 the top
  // field's rows all come before the bottom's.
  EXPECT_EQ(DisplayedAddresses(rig.view, 6), (std::vector<int>{0, 3, 1, 4, 2, 5}));
  // Switching the view between two draws rebuilds the map before drawing.
  rig.Settings([](AppSettings& s) { s.m_eInterlaceView = 1; });
  RecordingCanvas canvas;
  ASSERT_EQ(rig.view.DrawOverlays(canvas), S_OK);
  EXPECT_EQ(DisplayedAddresses(rig.view, 6), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  rig.Settings([](AppSettings& s) { s.m_eInterlaceView = 0; });
  ASSERT_EQ(rig.view.DrawOverlays(canvas), S_OK);
  EXPECT_EQ(DisplayedAddresses(rig.view, 6), (std::vector<int>{0, 3, 1, 4, 2, 5}));
}

TEST(AvcViewMap, InterlaceValueIsRememberedWithoutPicture) {
  ViewRig rig;
  EXPECT_EQ(rig.view.IsInterlacedPicture(), 0);
  BuiltPicture picture = FieldPair();
  ASSERT_EQ(rig.Show(picture), S_OK);
  EXPECT_EQ(rig.view.IsInterlacedPicture(), 1);
  rig.decoder->Give(nullptr);
  // A null record with a successful answer is no error: the fetch returns S_OK and the last
  // interlace value stays.
  ASSERT_EQ(rig.view.FetchPictureData(), S_OK);
  EXPECT_EQ(rig.view.IsInterlacedPicture(), 1);
  EXPECT_TRUE(rig.view.UseSolidFields());
}

TEST(AvcViewMap, InvalidAndMisplacedRecordsLeaveTheirSlotEmpty) {
  ViewRig rig;
  BuiltPicture first(2, 2);
  // This picture fills all four slots first, so a slot that the next picture leaves out must be
  // cleared, not keep its old macroblock.
  ASSERT_EQ(rig.Show(first), S_OK);
  ASSERT_NE(rig.view.MbAtPoint(0, 0), nullptr);
  BuiltPicture second(2, 2);
  second.Mb(0, 0).valid = 0;
  // Without a column check this would land at 0 * 2 + 2 = 2, the slot of column 0, row 1, which is
  // expected to be empty.
  second.Mb(1, 0).column = 2;     // right of the picture
  second.Mb(0, 1).row = -1;       // above it
  // Times the width of 2 this is 2^31, beyond a 32-bit int, so the row must be tested before any
  // index is computed.
  second.Mb(1, 1).row = 1 << 30;  // far below
  ASSERT_EQ(rig.Show(second), S_OK);
  EXPECT_EQ(DisplayedAddresses(rig.view, 2), (std::vector<int>{-1, -1}));
  EXPECT_EQ(rig.view.MbAtPoint(16, 0), nullptr);
  EXPECT_EQ(rig.view.MbAtPoint(16, 16), nullptr);
  std::string text = "old";
  EXPECT_EQ(rig.view.GetMbInfoText(0, 0, &text), E_FAIL);
  // A failed call still replaces the caller's text, and a null pointer is answered with the same
  // error.
  EXPECT_EQ(text, "incorrect block info");
  EXPECT_EQ(rig.view.GetMbInfoText(0, 0, nullptr), E_FAIL);
  // Of two records for one slot the later one stays.
  BuiltPicture third(2, 1);
  // Both records now claim column 1: address 1 comes later and wins, and column 0 stays empty.
  third.Mb(0, 0).column = 1;
  ASSERT_EQ(rig.Show(third), S_OK);
  EXPECT_EQ(rig.view.MbAtPoint(16, 0)->mb_addr, 1);
  EXPECT_EQ(rig.view.MbAtPoint(0, 0), nullptr);
}

}  // namespace
