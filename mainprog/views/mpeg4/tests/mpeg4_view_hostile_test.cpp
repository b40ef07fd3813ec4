// Records no engine should hand out, made from a seed (--seed=N replays one
// run, --iterations=N sets its length): impossible sizes, sizes the headers
// contradict, type codes, packet numbers, quantisers and vectors anywhere,
// header fields out of every table, through every operation of the view.
// Whatever they hold, the view answers without reading or writing outside
// what it was given.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "mainprog/views/mpeg4/tests/mpeg4_view_harness.h"
#include "mainprog/views/tree/tests/tree_rendering.h"
#include "tests/support/scrambled_records.h"
#include "tests/support/test_seed.h"

namespace {

using namespace mpeg4_view_test;

using test_support::Pick;
using test_support::Scramble;

// Sizes to claim: mostly small pictures, sometimes what no array could hold.
uint32_t ClaimedSize(std::mt19937_64& rng) {
  if (rng() % 6) return static_cast<uint32_t>(rng() % 9);
  return static_cast<uint32_t>(Pick(rng, {-1, INT32_MIN, INT32_MAX, 65537, 257}));
}

TEST(Mpeg4ViewHostile, SeededRecordsThroughEveryOperation) {
  const uint64_t seed = test_support::Seed();
  const int iterations = test_support::Iterations(2000);
  // One view and one tree for the whole run: each record also follows
  // whatever the previous one left.
  HeaderTreeTarget tree(kWindowText, kGreyText);
  ViewRig rig;
  rig.Settings([](AppSettings& s) {
    s.m_bMbQuantVisible = s.m_bNumbersOnQuantizer = s.m_bMbSizeVisible = s.m_bMbSliceBndVisible = 1;
    s.m_bMbTypesVisible = s.m_bMbPartitionVisible = s.m_bMbMVectorsVisible = s.m_bFirstRefIDVisible = 1;
  });
  for (int iteration = 0; iteration < iterations; ++iteration) {
    if (test_support::MutantIndex() >= 0 && iteration != test_support::MutantIndex()) continue;
    SCOPED_TRACE(testing::Message() << "--seed=" << seed << " --mutant=" << iteration);
    std::mt19937_64 rng(seed * 1000003 + static_cast<uint64_t>(iteration));
    const uint32_t w = ClaimedSize(rng), h = ClaimedSize(rng);
    const bool possible = w >= 1 && h >= 1 && uint64_t{w} * h <= uint64_t(kMpeg4MaxPictureMbs);
    // An impossible claim gets a one-macroblock array: the view must refuse
    // before it reads any of it.
    BuiltFrame frame(possible ? int(w) : 1, possible ? int(h) : 1);
    Scramble(rng, frame.info);
    frame.info.mb_width = w;
    frame.info.mb_height = h;
    // Present flags mostly set, so the dumps see the scrambled fields.
    frame.info.vos_seen = rng() % 4 != 0;
    frame.info.vol.filled = rng() % 4 != 0;
    frame.info.gov_seen = rng() % 2;
    frame.info.vop.filled = rng() % 2;
    frame.info.short_header.filled = rng() % 3 == 0;
    if (rng() % 2) frame.info.vol.video_object_layer_verid = uint8_t(Pick(rng, {1, 2, 4}));
    if (rng() % 2) frame.info.short_header.source_format = Pick(rng, {0, 1, 5, 6, 7, 8, -1});
    if (rng() % 2) frame.info.short_header.clock_divisor = Pick(rng, {0, 1, -1, INT32_MIN, INT32_MAX});
    if (rng() % 2) frame.info.short_header.picture_width_indication = Pick(rng, {0, -1, INT32_MAX, INT32_MIN});
    for (MacroblockInfo& mb : frame.mbs) {
      Scramble(rng, mb);
      if (rng() % 2) mb.type = int32_t(rng() % 16) - 1;
      if (rng() % 2) mb.quantiser = Pick(rng, {0, 1, 31, 32, 33, -1, INT32_MIN, INT32_MAX});
      if (rng() % 2) mb.bits = Pick(rng, {0, 1, -1, INT32_MIN, INT32_MAX});
    }

    rig.decoder->record = frame.Record();
    if (rng() % 16 == 0) rig.decoder->record->macroblocks = nullptr;
    const HRESULT fetched = rig.view.FetchPictureData();
    ASSERT_TRUE(fetched == S_OK || fetched == E_FAIL) << fetched;
    if (!possible) {
      EXPECT_EQ(fetched, E_FAIL);
    }
    // The engine's memory may change at once: the view works on its copy.
    std::fill(reinterpret_cast<unsigned char*>(frame.mbs.data()),
              reinterpret_cast<unsigned char*>(frame.mbs.data() + frame.mbs.size()), 0xA5);

    RecordingCanvas canvas;
    EXPECT_EQ(rig.view.DrawOverlays(canvas), S_OK);
    FrameStatistics stats;
    rig.view.GetStatistics(&stats);
    StreamDescription description;
    rig.view.GetFileInfoText(&description);
    rig.view.FillHeadersTree(&tree);
    RECT r;
    std::string text;
    for (int k = 0; k < 4; ++k) {
      const int x = Pick(rng, {0, 15, 16, -1, -15, -16, INT32_MIN, INT32_MAX, 4095});
      const int y = Pick(rng, {0, 15, 16, -1, -15, -16, INT32_MIN, INT32_MAX, 4095});
      rig.view.GetMbRect(&r, x, y);
      EXPECT_LE(r.right - r.left, 16);
      rig.view.GetMbInfoText(x, y, &text);
    }
  }
}

}  // namespace
