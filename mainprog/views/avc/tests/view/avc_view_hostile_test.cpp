// Records no decoder should hand out, made from a seed (--seed=N replays
// one run, --iterations=N sets its length): impossible or mismatched sizes,
// coordinates, ids, counts, modes and reference indices out of range,
// extreme vectors and VARIANTs of other types, through every operation of
// the view. Whatever they hold, the view answers without reading or
// writing outside what it was given.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "mainprog/views/avc/tests/view/avc_view_harness.h"
#include "tests/support/scrambled_records.h"
#include "tests/support/test_seed.h"

namespace {

using namespace avc_view_test;

using test_support::Pick;
using test_support::Scramble;

// Sizes to claim: mostly small pictures, sometimes what no array could hold.
int ClaimedSize(std::mt19937_64& rng) {
  if (rng() % 6) return static_cast<int>(rng() % 9);
  return Pick(rng, {-1, INT32_MIN, INT32_MAX, 139265});
}

int Coordinate(std::mt19937_64& rng, int limit) {
  if (rng() % 4) return static_cast<int>(rng() % static_cast<uint64_t>(std::max(limit, 1)));
  return Pick(rng, {-1, limit, limit + 1, INT32_MIN, INT32_MAX, -16});
}

TEST(AvcViewHostile, SeededRecordsThroughEveryOperation) {
  const uint64_t seed = test_support::Seed();
  const int iterations = test_support::Iterations(2000);
  // One view for the whole run: each record also follows whatever the
  // previous one left.
  ViewRig rig;
  for (int iteration = 0; iteration < iterations; ++iteration) {
    if (test_support::MutantIndex() >= 0 && iteration != test_support::MutantIndex()) continue;
    SCOPED_TRACE(testing::Message() << "--seed=" << seed << " --mutant=" << iteration);
    std::mt19937_64 rng(seed * 1000003 + static_cast<uint64_t>(iteration));
    int w = ClaimedSize(rng), h = ClaimedSize(rng);
    // Just past the largest picture, each side possible alone.
    if (rng() % 20 == 0) w = 8193, h = 17;
    const bool possible = w >= 1 && h >= 1 && int64_t{w} * h <= kAvcMaxPictureMbs;
    // An impossible claim gets a one-macroblock array: the view must refuse
    // before it reads any of it.
    BuiltPicture picture(possible ? w : 1, possible ? h : 1, static_cast<uint32_t>(rng()));
    picture.info->width_mbs = w;
    picture.info->height_mbs = h;
    picture.info->interlace = Pick(rng, {0, 1, 1, 2, -1});
    for (AvcMbInfo& mb : picture.mbs) {
      Scramble(rng, mb);
      mb.column = Coordinate(rng, picture.width);
      mb.row = Coordinate(rng, picture.height);
      mb.valid = static_cast<int>(rng() % 3);
      mb.qp = static_cast<uint8_t>(rng() % 3 ? rng() % 52 : rng());
      if (rng() % 2) mb.flags &= ~kAvcMbIntra;
      for (AvcMotionVector& v : mb.mv) {
        if (rng() % 3 == 0) v.x = static_cast<int16_t>(Pick(rng, {-32768, 32767}));
        if (rng() % 3 == 0) v.y = static_cast<int16_t>(Pick(rng, {-32768, 32767}));
        if (rng() % 2) v.ref_idx = static_cast<int16_t>(Pick(rng, {-1, -2, 0, 31, 32, 33, 32767}));
      }
    }
    for (int i = 0; i < 3; ++i) {
      AvcSpsRecord& sps = picture.sps[rng() % picture.sps.size()];
      Scramble(rng, sps);
      if (rng() % 2) sps.pic_width_in_mbs_minus1 = static_cast<int32_t>(rng() % 200);
      if (rng() % 2) sps.pic_height_in_map_units_minus1 = static_cast<int32_t>(rng() % 200);
      if (rng() % 2) sps.vui.aspect_ratio_idc = Pick(rng, {0, 1, 13, 14, 254, 255, -1});
      if (rng() % 2) sps.chroma_format_idc = Pick(rng, {0, 1, 2, 3, 4, -1});
      AvcPpsRecord& pps = picture.pps[rng() % picture.pps.size()];
      Scramble(rng, pps);
    }
    const int slices = static_cast<int>(rng() % 5);
    for (int s = 0; s < slices; ++s) {
      AvcSliceRecord& slice = picture.AddSlice(Coordinate(rng, 64), Pick(rng, {0, 1, 255, 256, -1, INT32_MAX}));
      slice.slice_type = static_cast<int32_t>(rng());
    }
    picture.info->sei_count = Pick(rng, {0, 1, 32, 33, -1, INT32_MAX});
    for (int s = 0; s < 2; ++s) {
      picture.info->sei[s].user_data_unregistered.present = 1;
      picture.info->sei[s].user_data_unregistered.byte_count = Pick(rng, {-1, 0, 4096, 4097, INT32_MAX});
    }

    rig.Settings([&](AppSettings& s) {
      s.m_bMbQuantVisible = s.m_bNumbersOnQuantizer = s.m_bMbSizeVisible = s.m_bMbSliceBndVisible = 1;
      s.m_bMbTypesVisible = s.m_bMbPartitionVisible = s.m_bMbMVectorsVisible = s.m_bFirstRefIDVisible = 1;
      s.m_eInterlaceView = static_cast<int>(rng() % 2);
    });
    rig.decoder->Give(picture.Record());
    if (picture.slices.size() > 1 && rng() % 4 == 0) picture.slices.back()->next = picture.slices.front().get();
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
    std::string text;
    const int columns = possible ? w : 2, rows = possible ? h : 2;
    for (int y = -16; y <= 16 * rows; y += 16)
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
