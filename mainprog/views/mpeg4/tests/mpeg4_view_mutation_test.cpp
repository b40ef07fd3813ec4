// Mutated fixtures through Halcyd with the view connected: after every
// picture the engine delivers, the view fetches its record and runs every
// operation. Nothing may crash, hang or touch memory outside what it owns
// (the sanitizer build checks); the seed and mutant number of a failure
// are printed (--seed=N --mutant=N replays one).

#include <gtest/gtest.h>

#include "mainprog/backend/render/recording_canvas.h"
#include "mainprog/views/mpeg4/mpeg4_view.h"
#include "mainprog/views/mpeg4/tests/halcyd_view_capture.h"
#include "mainprog/views/tree/tests/tree_rendering.h"
#include "spl/tests/mutation.h"
#include "tests/support/test_data.h"

// Only the loops over the fixtures below run; no parser rows.
namespace spl_test {
// googletest fails a parameterised suite that is defined but never instantiated; this line
// declares that absence intended for ParserMutation.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ParserMutation);
}

namespace {

// Each mutant is decoded from its start, with all view operations run per picture, so this bounds
// what one costs.
constexpr size_t kPiecesPerMutant = 12;

// Keeps the first twelve pieces whole by cutting where the thirteenth, index 12, begins. A stream
// of twelve pieces or fewer comes back uncut, so that index is always in range.
std::vector<uint8_t> Head(const char* file, dshow_test::EsKind kind) {
  const std::vector<uint8_t> data = test_support::ReadTestData(file);
  const auto pieces = dshow_test::CutElementaryStream(data, kind);
  if (pieces.size() <= kPiecesPerMutant) return data;
  return {data.begin(), data.begin() + ptrdiff_t(pieces[kPiecesPerMutant].offset)};
}

// Return values are ignored, since damaged records may make a call fail; what counts is that each
// one returns. The point lies in -16..783 by -16..583, so against a 352 x 288 picture it also
// falls outside on all four sides. It comes from the mutant's own generator, so a replay asks for
// the same points.
void EveryOperation(Mpeg4View& view, HeaderTreeTarget& tree, std::mt19937& rng) {
  RecordingCanvas canvas;
  view.DrawOverlays(canvas);
  FrameStatistics stats;
  view.GetStatistics(&stats);
  StreamDescription description;
  view.GetFileInfoText(&description);
  view.FillHeadersTree(&tree);
  std::string text;
  RECT r;
  const int x = static_cast<int>(rng() % 800) - 16, y = static_cast<int>(rng() % 600) - 16;
  view.GetMbRect(&r, x, y);
  view.GetMbInfoText(x, y, &text);
}

void RunThroughHalcydAndView(const std::vector<uint8_t>& mutant, std::mt19937& rng, dshow_test::EsKind kind,
                             const char* subtype) {
  halcyd_test::HalcydRig rig;
  rig.sink->countOnly = true;
  ASSERT_EQ(mpeg4_view_test::StartYv12(rig, subtype, 352, 288), S_OK);
  SettingsStore settings;
  AppSettings s = *settings.Current();
  s.m_bMbQuantVisible = s.m_bNumbersOnQuantizer = s.m_bMbSizeVisible = s.m_bMbSliceBndVisible = 1;
  s.m_bMbTypesVisible = s.m_bMbPartitionVisible = s.m_bMbMVectorsVisible = 1;
  settings.Publish(s);
  HeaderTreeTarget tree(kWindowText, kGreyText);
  Mpeg4View view;
  ASSERT_EQ(view.Connect(rig.filterRef.Get(), &settings), S_OK);
  rig.sink->onReceive = [&](IMediaSample*) {
    // E_FAIL is a legitimate answer to a mutated record. The operations run after it too, on
    // whatever state the refusal left in the view.
    const HRESULT hr = view.FetchPictureData();
    EXPECT_TRUE(hr == S_OK || hr == E_FAIL) << hr;
    EveryOperation(view, tree, rng);
  };
  mpeg4_view_test::FeedElementaryStream(rig, mutant, kind);
  // The callback is still set here, so pictures delivered while the stream ends go through the
  // view as well.
  rig.EndOfStream();
  // The callback refers to view and tree, which are destroyed before rig because they were
  // declared after it. Clearing it keeps a late delivery from reaching them.
  rig.sink->onReceive = nullptr;
}

TEST(Mpeg4ViewMutation, Mpeg4PartTwoWithBVops) {
  spl_test::RunMutants(Head("es_mpeg4.m4v", dshow_test::EsKind::Mpeg4Part2),
                       [](const std::vector<uint8_t>& m, std::mt19937& rng) {
                         RunThroughHalcydAndView(m, rng, dshow_test::EsKind::Mpeg4Part2, "XVID");
                       });
}

TEST(Mpeg4ViewMutation, DataPartitioned) {
  spl_test::RunMutants(Head("es_mpeg4_dp.m4v", dshow_test::EsKind::Mpeg4Part2),
                       [](const std::vector<uint8_t>& m, std::mt19937& rng) {
                         RunThroughHalcydAndView(m, rng, dshow_test::EsKind::Mpeg4Part2, "mp4v");
                       });
}

TEST(Mpeg4ViewMutation, H263PlusCustomFormat) {
  spl_test::RunMutants(Head("m4d_h263p_custom.263", dshow_test::EsKind::H263),
                       [](const std::vector<uint8_t>& m, std::mt19937& rng) {
                         RunThroughHalcydAndView(m, rng, dshow_test::EsKind::H263, "H263");
                       });
}

}  // namespace
