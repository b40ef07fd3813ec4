/*
 * Runs a fixture through the decoder in a test graph and records what the view answers for each
 * delivered picture. ViewThroughHalcyd builds and pauses the graph, connects the view and sets a
 * sink callback; feeding the stream then triggers that callback, which fetches the picture and
 * queries the view. The callback must be in place before the first sample is fed.
 */
#include "mainprog/views/mpeg4/tests/halcyd_view_capture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "mainprog/backend/render/recording_canvas.h"
#include "mainprog/views/mpeg4/mpeg4_view.h"
#include "mainprog/views/tree/tests/tree_rendering.h"
#include "platform/dshow/guids.h"
#include "tests/support/test_data.h"

namespace mpeg4_view_test {

namespace {

// `tree` is the one tree the view fills all along, as the Headers page is.
ViewAnswer Answer(Mpeg4View& view, HRESULT fetched, HeaderTreeTarget& tree) {
  ViewAnswer a;
  a.fetched = fetched;
  RECT r{};
  // The last macroblock's rectangle tells the picture's size.
  for (int x = 0;; x += 16) {
    // Outside the picture GetMbRect answers the rectangle at 0, so the first mismatch ends the
    // loop. At 22 macroblocks, x = 336 sets width to 22 and x = 352 gets left 0. The same works
    // for rows below.
    view.GetMbRect(&r, x, 0);
    if (r.left != x) break;
    a.width = x / 16 + 1;
  }
  for (int y = 0;; y += 16) {
    view.GetMbRect(&r, 0, y);
    if (r.top != y) break;
    a.height = y / 16 + 1;
  }
  for (int row = 0; row < a.height; ++row)
    for (int column = 0; column < a.width; ++column) {
      std::string text;
      EXPECT_EQ(view.GetMbInfoText(16 * column, 16 * row, &text), S_OK);
      a.texts.push_back(text);
    }
  EXPECT_EQ(view.GetStatistics(&a.statistics), S_OK);
  EXPECT_EQ(view.GetFileInfoText(&a.description), S_OK);
  EXPECT_EQ(view.FillHeadersTree(&tree), S_OK);
  a.headers = RenderTree(tree);
  RecordingCanvas canvas;
  EXPECT_EQ(view.DrawOverlays(canvas), S_OK);
  // Reduced below to the MoveTo and LineTo calls, which carry the geometry of the boundary lines.
  a.boundaryCalls = canvas.Calls();
  std::erase_if(a.boundaryCalls, [](const std::string& c) { return !c.starts_with("MoveTo") && !c.starts_with("LineTo"); });
  return a;
}

}  // namespace

HRESULT StartYv12(halcyd_test::HalcydRig& rig, const char* subtype, int width, int height) {
  HRESULT hr = rig.ConnectInput(halcyd_test::CompressedType(subtype, width, height));
  if (FAILED(hr)) return hr;
  CMediaType accepted(MEDIATYPE_Video);
  accepted.SetSubtype(&MEDIASUBTYPE_YV12);
  // YV12 is the only type the sink accepts, and it must be set before the output connects.
  rig.sink->accepted = {accepted};
  hr = rig.ConnectOutput();
  return FAILED(hr) ? hr : rig.Pause();
}

void FeedElementaryStream(halcyd_test::HalcydRig& rig, const std::vector<uint8_t>& data, dshow_test::EsKind kind,
                          const std::function<bool()>& stop) {
  // REFERENCE_TIME counts units of 100 ns, so piece 3 runs from 1200000 to 1600000.
  constexpr REFERENCE_TIME kFrame = 400000;
  int i = 0;
  for (const auto& piece : dshow_test::CutElementaryStream(data, kind)) {
    // Asked before each piece, the first included.
    if (stop && stop()) return;
    halcyd_test::FeedSample s;
    s.bytes.assign(data.begin() + ptrdiff_t(piece.offset), data.begin() + ptrdiff_t(piece.offset + piece.size));
    s.start = i * kFrame;
    s.stop = *s.start + kFrame;
    ++i;
    rig.Feed(s);
  }
}

std::vector<ViewAnswer> ViewThroughHalcyd(const std::string& file, const char* subtype, int width, int height) {
  std::vector<ViewAnswer> answers;
  halcyd_test::HalcydRig rig;
  EXPECT_EQ(StartYv12(rig, subtype, width, height), S_OK);

  SettingsStore settings;
  {
    // Only the packet boundaries, so the overlay calls are those lines alone.
    AppSettings s = *settings.Current();
    s.m_bMbQuantVisible = s.m_bMbSizeVisible = s.m_bMbTypesVisible = 0;
    s.m_bMbPartitionVisible = s.m_bMbMVectorsVisible = s.m_bFirstRefIDVisible = 0;
    s.m_bMbSliceBndVisible = 1;
    settings.Publish(s);
  }
  HeaderTreeTarget tree(kWindowText, kGreyText);  // outlives the view's blocks
  Mpeg4View view;
  EXPECT_EQ(view.Connect(rig.filterRef.Get(), &settings), S_OK);
  rig.sink->onReceive = [&](IMediaSample*) { answers.push_back(Answer(view, view.FetchPictureData(), tree)); };
  FeedElementaryStream(rig, test_support::ReadTestData(file),
                       file.ends_with(".263") ? dshow_test::EsKind::H263 : dshow_test::EsKind::Mpeg4Part2);
  // The callback is still set here, so pictures delivered at the end of the stream are recorded
  // too.
  EXPECT_EQ(rig.EndOfStream(), S_OK);
  // The callback refers to view, tree and answers, and rig, declared before the view and the tree,
  // is destroyed after them.
  rig.sink->onReceive = nullptr;
  return answers;
}

}  // namespace mpeg4_view_test
