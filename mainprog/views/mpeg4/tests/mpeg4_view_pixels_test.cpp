// The view's overlays in pixels on a real B-VOP: Halcyd decodes
// es_mpeg4.m4v, the view draws its types and vectors through the Qt overlay
// canvas onto the picture, and each macroblock's marker has its type's
// colour at its centre. With VELORAN_SHOT_DIR set the picture is also
// saved there as "mpeg4_bvop_types_vectors.png", for a person to look at.

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <map>
#include <cstdlib>

#include "mainprog/backend/qt/qt_overlay_canvas.h"
#include "mainprog/views/mpeg4/mpeg4_view.h"
#include "mainprog/views/mpeg4/tests/halcyd_view_capture.h"
#include "mainprog/views/tree/tests/tree_rendering.h"
#include "tests/support/test_data.h"

namespace {

constexpr int kW = 352, kH = 288;

uint8_t Clip(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// A YV12 picture (Y, then V, then U) as RGB, BT.601 studio range.
QImage ToRgb(const std::vector<uint8_t>& yv12) {
  QImage image(kW, kH, QImage::Format_RGB32);
  const uint8_t* y = yv12.data();
  const uint8_t* v = y + kW * kH;
  const uint8_t* u = v + kW * kH / 4;
  for (int row = 0; row < kH; ++row)
    for (int col = 0; col < kW; ++col) {
      const int c = y[row * kW + col] - 16, d = u[(row / 2) * (kW / 2) + col / 2] - 128,
                e = v[(row / 2) * (kW / 2) + col / 2] - 128;
      image.setPixel(col, row,
                     qRgb(Clip((298 * c + 409 * e + 128) >> 8), Clip((298 * c - 100 * d - 208 * e + 128) >> 8),
                          Clip((298 * c + 516 * d + 128) >> 8)));
    }
  return image;
}

TEST(Mpeg4ViewPixels, TheMarkersOfABVopHaveTheirTypesColours) {
  halcyd_test::HalcydRig rig;
  ASSERT_EQ(mpeg4_view_test::StartYv12(rig, "mp4v", kW, kH), S_OK);

  SettingsStore settings;
  AppSettings s = *settings.Current();
  s.m_bMbQuantVisible = s.m_bMbSizeVisible = s.m_bMbSliceBndVisible = s.m_bMbPartitionVisible = 0;
  s.m_bMbTypesVisible = s.m_bMbMVectorsVisible = 1;
  settings.Publish(s);
  HeaderTreeTarget tree(kWindowText, kGreyText);
  Mpeg4View view;
  ASSERT_EQ(view.Connect(rig.filterRef.Get(), &settings), S_OK);

  // The first B-VOP delivered: its picture and the view's copy of its record.
  bool found = false;
  std::vector<uint8_t> picture;
  rig.sink->onReceive = [&](IMediaSample* sample) {
    if (found || view.FetchPictureData() != S_OK) return;
    view.FillHeadersTree(&tree);
    if (RenderTree(tree).find("vop_coding_type = 2 (") == std::string::npos) return;
    BYTE* bytes = nullptr;
    sample->GetPointer(&bytes);
    picture.assign(bytes, bytes + sample->GetActualDataLength());
    found = true;
  };
  mpeg4_view_test::FeedElementaryStream(rig, test_support::ReadTestData("es_mpeg4.m4v"),
                                        dshow_test::EsKind::Mpeg4Part2, [&] { return found; });
  rig.sink->onReceive = nullptr;
  ASSERT_TRUE(found);
  ASSERT_EQ(picture.size(), size_t(kW * kH * 3 / 2));

  auto draw = [&](bool vectors) {
    AppSettings shown = s;
    shown.m_bMbMVectorsVisible = vectors;
    settings.Publish(shown);
    QImage image = ToRgb(picture);
    QtOverlayCanvas canvas;
    OverlayCanvas& dc = canvas.Begin(image.bits(), image.bytesPerLine(), image.width(), image.height());
    EXPECT_EQ(view.DrawOverlays(dc), S_OK);
    canvas.End();
    return image;
  };

  // Types alone: every marker's centre has its type's colour; the halved
  // disc is split at x = 16c + 8, forward on the left, backward on the right.
  const QImage types = draw(false);
  const Mpeg4Colors& colours = s.m_mpeg4Colors;
  auto at = [&](int x, int y) {
    const QRgb p = types.pixel(x, y);
    return RGB(qRed(p), qGreen(p), qBlue(p));
  };
  std::map<std::string, int> seen;
  for (int row = 0; row < kH / 16; ++row)
    for (int col = 0; col < kW / 16; ++col) {
      std::string text;
      ASSERT_EQ(view.GetMbInfoText(16 * col, 16 * row, &text), S_OK);
      const std::string type = text.substr(text.find("mb_type      : ") + 15, text.find('\n', text.find("mb_type")) - text.find("mb_type") - 15);
      ++seen[type];
      const int x = 16 * col + 8, y = 16 * row + 8;
      if (type == "MB_INTERPOLATE") {
        EXPECT_EQ(at(x - 2, y), colours.m_clrInterForwardBlk) << col << "," << row;
        EXPECT_EQ(at(x + 2, y), colours.m_clrInterBackwardBlk) << col << "," << row;
      } else if (type == "MB_SKIP") {
        EXPECT_EQ(at(x, y), colours.m_clrInterSkipBlk) << col << "," << row;
      } else if (type == "MB_DIRECT" || type == "MB_DIRECT_4MV") {
        EXPECT_EQ(at(x, y), colours.m_clrDirectBlk) << col << "," << row;
      } else if (type == "MB_FORWARD") {
        EXPECT_EQ(at(x, y), colours.m_clrInterForwardBlk) << col << "," << row;
      } else if (type == "MB_BACKWARD") {
        EXPECT_EQ(at(x, y), colours.m_clrInterBackwardBlk) << col << "," << row;
      } else {
        ADD_FAILURE() << "a B-VOP macroblock of type " << type;
      }
    }
  EXPECT_GT(seen.size(), 2u);

  // Types and vectors, as a person would look at them.
  const QImage image = draw(true);
  if (const char* dir = std::getenv("VELORAN_SHOT_DIR")) {
    EXPECT_TRUE(image.save(QString::fromUtf8(dir) + "/mpeg4_bvop_types_vectors.png"));
  }
}

}  // namespace
