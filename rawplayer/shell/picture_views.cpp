/*
 * Joins the document's pictures to up to three windows, each kind owning one slot in the display,
 * RGB and window arrays. Opening a source or reference creates windows over fresh surfaces and
 * ends in Redraw, which converts the frames, draws the overlays over them and presents the result.
 * Windows call back through the functions set in CreateWindow, and DestroyWindow cuts those ties
 * before the window is deleted. The overlays erase themselves when drawn a second time, so
 * drawnCrop_ has to match the rectangle now on the source surface.
 */
#include "rawplayer/shell/picture_views.h"

#include <QGuiApplication>
#include <QScreen>
#include <cstring>

#include "rawplayer/shell/picture_host.h"
#include "rawplayer/shell/render_window.h"
#include "rawplayer/shell/window_layout.h"

QString ResultTitle(int diffMode) {
  switch (diffMode) {
    case kDiffSubtraction: return QStringLiteral("(subtraction)");
    case kDiffComparison: return QStringLiteral("(comparison)");
    default: return QStringLiteral("(none)");
  }
}

CPictureViews::CPictureViews(CYuvPicture* document, PictureWindowHost* host, ViewerSettings* settings)
    : doc_(document), host_(host), settings_(settings) {}

CPictureViews::~CPictureViews() {
  // DestroyWindow writes the zoom positions into the settings, so the settings object must outlive
  // this one.
  for (int k = 2; k >= 0; --k) DestroyWindow(k);
}

CRender* CPictureViews::Window(int kind) const { return kind >= 0 && kind < 3 ? windows_[kind] : nullptr; }

std::vector<QWidget*> CPictureViews::Windows() const {
  std::vector<QWidget*> all;
  for (CRender* w : windows_)
    if (w) {
      all.push_back(w);
      all.push_back(w->Zoom());
    }
  return all;
}

ZoomSource CPictureViews::SourceOf(int kind) const {
  if (!doc_->IsOpen() || kind < 0 || kind > 2 || (kind > 0 && !doc_->OriginalOpen())) return {};
  const std::vector<uint8_t>* pictures[] = {&doc_->SourcePicture(), &doc_->OriginalPicture(),
                                            &doc_->DifferencePicture()};
  const PictureGeometry& g = doc_->Source().Geometry();
  const std::vector<uint8_t>& rgb = rgb_[kind];
  // A buffer not yet converted, or left from a picture of another size, is refused: 176 by 144
  // needs exactly 101376 bytes. The 64-bit product keeps large pictures from overflowing int.
  if (rgb.size() != static_cast<size_t>(int64_t{g.width} * g.height * 4) || pictures[kind]->empty()) return {};
  // Both pointers borrow from vectors owned here and by the document, so the result is for
  // immediate use, not for keeping.
  return {rgb.data(), pictures[kind]->data(), g.format, g.width, g.height};
}

void CPictureViews::ConvertInto(int kind, const uint8_t* picture) {
  const PictureGeometry& g = doc_->Source().Geometry();
  ptrdiff_t pitch = 0;
  uint8_t* surface = displays_[kind].Lock(&pitch);
  // A window without a display shows nothing (and was said so).
  if (!surface) return;
  std::vector<uint8_t>& rgb = rgb_[kind];
  const size_t row = static_cast<size_t>(g.width) * 4;
  // The frame is converted here first and then copied, so this buffer stays free of grid and crop
  // lines and the zoom reads plain picture pixels.
  rgb.resize(row * static_cast<size_t>(g.height));
  converter_.Convert(g.format, picture, rgb.data(), static_cast<ptrdiff_t>(row), g.width, g.height);
  // Copied row by row because the surface's pitch is its own and need not equal the tight row of
  // the RGB buffer.
  for (int r = 0; r < g.height; ++r) std::memcpy(surface + r * pitch, rgb.data() + r * row, row);
}

HRESULT CPictureViews::Redraw() {
  if (!doc_->IsOpen()) return E_FAIL;
  ConvertInto(kKindSource, doc_->SourcePicture().data());
  const bool original = doc_->OriginalOpen();
  if (original) {
    // Rebuilt before the conversions below, because DifferencePicture is read there and has to
    // belong to the frame now shown.
    doc_->RebuildDifference();
    ConvertInto(kKindOriginal, doc_->OriginalPicture().data());
    ConvertInto(kKindResult, doc_->DifferencePicture().data());
  }
  displays_[kKindSource].Unlock();
  // Overlays come after the conversion, which overwrites the whole surface, and before Present, so
  // a repaint shows picture and lines together.
  DrawGrid(displays_[kKindSource].Surface(), grid_);
  // A new picture has no rectangle to erase.
  drawnCrop_ = doc_->statistics.region;
  DrawCropPath(displays_[kKindSource].Surface(), drawnCrop_);
  displays_[kKindSource].Present();
  if (original) {
    for (int kind : {kKindOriginal, kKindResult}) {
      displays_[kind].Unlock();
      DrawGrid(displays_[kind].Surface(), grid_);
      displays_[kind].Present();
    }
    if (afterRedraw) afterRedraw();
  }
  if (windows_[kKindSource]) windows_[kKindSource]->UpdateZoom();
  return S_OK;
}

void CPictureViews::SetVisualMode(int mode) {
  if (mode == converter_.visualMode) return;
  // Kept even when no picture is open: Redraw then returns E_FAIL, which is ignored, and the next
  // source opens in this mode.
  converter_.visualMode = mode;
  Redraw();
}

void CPictureViews::SetGrid(const GridState& grid) {
  grid_ = grid;
  Redraw();
}

void CPictureViews::ToggleGrid() {
  grid_.enabled = !grid_.enabled;
  Redraw();
}

void CPictureViews::RedrawCrop() {
  QImage& surface = displays_[kKindSource].Surface();
  // Drawing the old rectangle again inverts its pixels back, which erases it without converting
  // the frame anew. A drawnCrop_ that differed from what was drawn would leave stray lines.
  DrawCropPath(surface, drawnCrop_);
  drawnCrop_ = doc_->statistics.region;
  DrawCropPath(surface, drawnCrop_);
  displays_[kKindSource].Present();
}

void CPictureViews::SetRenderOrder(int order) {
  renderOrder_ = order ? 1 : 0;
  PlaceWindows();
}

void CPictureViews::PlaceWindows() {
  CRender* source = windows_[kKindSource];
  if (!source || !doc_->OriginalOpen()) return;
  // The windows move by their frames; one not framed yet takes the source
  // window's frame.
  const QRect frame = source->frameGeometry();
  const QScreen* screen = source->screen() ? source->screen() : QGuiApplication::primaryScreen();
  // Without a screen the source window's own frame serves as the area to arrange in.
  const QRect area = screen ? screen->availableGeometry() : frame;
  const std::array<QPoint, 2> corners = PlaceReferenceWindows(area, frame, renderOrder_, host_->FramesToKeepClear());
  if (windows_[kKindOriginal]) windows_[kKindOriginal]->move(corners[0]);
  if (windows_[kKindResult]) windows_[kKindResult]->move(corners[1]);
}

void CPictureViews::SetDiffMode(int mode) {
  // Stores the mode without redrawing, so the caller has to follow with Redraw. It may be called
  // before a reference is open; the title is then set when the difference window is created.
  doc_->diff.mode = mode;
  if (windows_[kKindResult]) windows_[kKindResult]->setWindowTitle(ResultTitle(mode));
}

void CPictureViews::ActivateWindow(int kind) {
  CRender* w = Window(kind);
  if (!w || (kind > 0 && !doc_->OriginalOpen())) return;
  w->show();
  w->raise();
  w->activateWindow();
}

void CPictureViews::CreateWindow(int kind, const QString& title) {
  // Replaces a window already in the slot. This also stores its zoom position, which is read back
  // below for the new one.
  DestroyWindow(kind);
  const PictureGeometry& g = doc_->Source().Geometry();
  // A failed display is reported but the window is still made; Lock then returns null and
  // ConvertInto leaves the window without a picture.
  if (FAILED(displays_[kind].Create(g.width, g.height)))
    host_->Prompts().Message(nullptr, QStringLiteral("\nin CreateWindowedDisplay() function"), QStringLiteral("error"),
                             MessageIcon::kError);
  auto* window = new CRender(kind, title, QSize(g.width, g.height), &displays_[kind], host_);
  window->zoomSource = [this, kind] { return SourceOf(kind); };
  window->refresh = [this] { Redraw(); };
  const int* saved[] = {&settings_->zoomSourceX, &settings_->zoomOriginalX, &settings_->zoomResultX};
  window->Zoom()->move(saved[kind][0], saved[kind][1]);
  windows_[kind] = window;
}

void CPictureViews::DestroyWindow(int kind) {
  CRender* window = windows_[kind];
  if (!window) return;
  // Taken while the window still stands in its place, so that LastSourceCorner can report it after
  // the window has gone.
  if (kind == kKindSource) lastSourceCorner_ = window->pos();
  int* saved[] = {&settings_->zoomSourceX, &settings_->zoomOriginalX, &settings_->zoomResultX};
  const QPoint zoom = window->ZoomPosition();
  saved[kind][0] = zoom.x();
  saved[kind][1] = zoom.y();
  // The slot is emptied first, so Window and Windows no longer hand out a window that is being
  // taken down.
  windows_[kind] = nullptr;
  // Must come before Release and before the display is used again, since the window lives on until
  // the event loop deletes it.
  window->Detach();
  window->Zoom()->hide();
  window->hide();
  // Later: the window may be the one whose event asked for this.
  window->deleteLater();
  displays_[kind].Release();
}

void CPictureViews::OnSourceOpened(QPoint topLeft) {
  for (int k = 2; k >= 0; --k) DestroyWindow(k);
  drawnCrop_ = doc_->statistics.region;
  CreateWindow(kKindSource, QString::fromStdString(doc_->Source().Path()));
  // CreateWindow fills the slot even when the display fails, so the pointer is not null here.
  // Moving before showing keeps the window from appearing elsewhere first.
  windows_[kKindSource]->move(topLeft);
  windows_[kKindSource]->show();
  Redraw();
}

void CPictureViews::OnSourceClosed() {
  for (int k = 2; k >= 0; --k) DestroyWindow(k);
}

void CPictureViews::OnOriginalOpened() {
  CreateWindow(kKindOriginal, QStringLiteral("(org)") + QString::fromStdString(doc_->Original().Path()));
  CreateWindow(kKindResult, ResultTitle(doc_->diff.mode));
  // Both windows exist but are still hidden, so they first appear in their final places.
  PlaceWindows();
  windows_[kKindOriginal]->show();
  windows_[kKindResult]->show();
  SetDiffMode(doc_->diff.mode);
  Redraw();
}

void CPictureViews::OnOriginalClosed() {
  // The RGB buffers keep their contents; SourceOf stops handing them out once the document reports
  // no open reference.
  DestroyWindow(kKindResult);
  DestroyWindow(kKindOriginal);
}
