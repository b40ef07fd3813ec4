// Records no decoder should hand out, made from a seed (--seed=N replays
// one run, --iterations=N sets its length): impossible or mismatched sizes,
// field pictures whose height claims more rows than their table holds,
// modes with every bit set, motion types without flags, quantisers and
// vectors at their extremes, a slice per macroblock, picture structures
// and profile indications out of range, and VARIANTs of other types,
// through every operation of the view. Whatever they hold, the view answers
// without reading or writing outside what it was given.

#include <gtest/gtest.h>

#include "mainprog/views/mpeg2/tests/mpeg2_view_harness.h"
#include "tests/support/scrambled_records.h"
#include "tests/support/test_seed.h"

namespace {

using namespace mpeg2_view_test;
using test_support::Pick;
using test_support::Scramble;

// Sizes to claim: mostly small pictures, sometimes what no table could hold.
int ClaimedSize(std::mt19937_64& rng) {
  if (rng() % 6) return static_cast<int>(rng() % 9);
  return Pick(rng, {0, -1, INT32_MIN, INT32_MAX, 65537, 257});
}

TEST(Mpeg2ViewHostile, SeededRecordsThroughEveryOperation) {
  const uint64_t seed = test_support::Seed();
  const int iterations = test_support::Iterations(2000);
  // One view and one Headers control for the whole run: each record also
  // follows whatever the previous one left.
  HeaderTreeTarget tree(0, 1);
  ViewRig rig;
  for (int iteration = 0; iteration < iterations; ++iteration) {
    if (test_support::MutantIndex() >= 0 && iteration != test_support::MutantIndex()) continue;
    SCOPED_TRACE(testing::Message() << "--seed=" << seed << " --mutant=" << iteration);
    std::mt19937_64 rng(seed * 1000003 + static_cast<uint64_t>(iteration));
    const int w = ClaimedSize(rng), rows = ClaimedSize(rng);
    const bool possible = w >= 1 && rows >= 1 && int64_t{w} * rows <= kMpeg2MaxPictureMbs;
    // An impossible claim gets a one-macroblock table: the view must refuse
    // before it reads any of it.
    BuiltPicture picture(possible ? w : 1, possible ? rows : 1);
    Scramble(rng, picture.info);
    picture.info.width_mbs = w;
    picture.info.height_mbs = rows;
    picture.info.picture_structure = Pick(rng, {3, 3, 1, 2, 0, 7, -1});
    // A field picture's height: fitting its table, claiming more, or none.
    if (rng() % 2)
      picture.info.sequence_header.vertical_size_value =
          Pick(rng, {static_cast<int32_t>(16 * int64_t{rows}), static_cast<int32_t>(16 * int64_t{rows} - 7),
                     static_cast<int32_t>(32 * int64_t{rows}), 0, -16, INT32_MAX, INT32_MIN});
    for (int32_t* present : {&picture.info.sequence_header_present, &picture.info.sequence_extension_present,
                             &picture.info.sequence_display_extension_present, &picture.info.gop_header_present,
                             &picture.info.picture_header_present, &picture.info.picture_coding_extension_present})
      *present = Pick(rng, {0, 1, -1});
    if (rng() % 2) picture.info.sequence_extension.profile_and_level_indication = Pick(rng, {0xFF, 0x9F, -1, 143});
    const int sliceEach = static_cast<int>(rng() % 2);
    int slice = 0;
    for (Mpeg2MbInfo& mb : picture.mbs) {
      Scramble(rng, mb);
      if (rng() % 2) mb.modes = Pick(rng, {-1, 0x300, 0x100, 0x200, 0x0C | 0x300, 0x80});
      if (rng() % 2) mb.quantiser = Pick(rng, {0, 1, 31, 255, INT32_MIN, INT32_MAX});
      if (rng() % 3 == 0) mb.forward[0] = Pick(rng, {INT32_MIN, INT32_MAX});
      if (rng() % 3 == 0) mb.backward_bottom[1] = Pick(rng, {INT32_MIN, INT32_MAX});
      if (sliceEach) mb.slice_number = slice++;
    }

    rig.Settings([&](AppSettings& s) {
      s.m_bMbQuantVisible = s.m_bNumbersOnQuantizer = s.m_bMbSizeVisible = s.m_bMbSliceBndVisible = 1;
      s.m_bMbTypesVisible = s.m_bMbPartitionVisible = s.m_bMbMVectorsVisible = 1;
      s.m_eInterlaceView = static_cast<int>(rng() % 2);
    });
    rig.decoder->GiveAddress(picture.Record());
    if (rng() % 8 == 0) rig.decoder->value.vt = static_cast<VARTYPE>(Pick(rng, {VT_I4, VT_UI8, VT_EMPTY}));
    const HRESULT fetched = rig.view.FetchPictureData();
    ASSERT_TRUE(fetched == S_OK || fetched == E_FAIL) << fetched;
    if (!possible) {
      EXPECT_EQ(fetched, E_FAIL);
    }

    RecordingCanvas canvas;
    EXPECT_EQ(rig.view.DrawOverlays(canvas), S_OK);
    rig.Settings([](AppSettings& s) { s.m_eInterlaceView ^= 1; });
    EXPECT_EQ(rig.view.DrawOverlays(canvas), S_OK);
    FrameStatistics stats;
    rig.view.GetStatistics(&stats);
    StreamDescription description;
    rig.view.GetFileInfoText(&description);
    rig.view.FillHeadersTree(&tree);
    std::string text;
    const int columns = possible ? w : 2, height = possible ? rows : 2;
    for (int y = -16; y <= 32 * height; y += 8)
      for (int x = -16; x <= 16 * columns; x += 16) {
        const HRESULT hr = rig.view.GetMbInfoText(x, y, &text);
        EXPECT_FALSE(text.empty());
        if (hr == S_OK) {
          EXPECT_EQ(text.back(), '\n');
        }
        RECT r;
        rig.view.GetMbRect(&r, x, y);
      }
    rig.view.IsInterlacedPicture();
  }
}

}  // namespace
