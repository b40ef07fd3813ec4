/*
 * Keeps one copy of the decoder's current picture and answers from it. Connect obtains the
 * decoder's configuration interface, FetchPictureData replaces the copy, and the drawing and query
 * methods read it under the same lock, after checking that a picture is present.
 * IsInterlacedPicture is the exception: it takes no lock and works from atomics that the fetch
 * sets.
 */
#include "mainprog/views/mpeg2/mpeg2_view.h"

#include "mainprog/views/mpeg2/mpeg2_mb_text.h"
#include "mainprog/views/mpeg2/mpeg2_overlays.h"
#include "mainprog/views/mpeg2/mpeg2_statistics.h"
#include "mainprog/views/mpeg2/mpeg2_stream_description.h"
#include "mainprog/views/module_config_of.h"
#include "platform/com/variant.h"

using namespace mpeg2_records;

Mpeg2View::Mpeg2View() = default;

Mpeg2View::~Mpeg2View() {
  std::lock_guard lock(lock_);
  ReleasePicture();
}

HRESULT Mpeg2View::Connect(IBaseFilter* decoder, const SettingsStore* settings) {
  std::lock_guard lock(lock_);
  const HRESULT hr = CodecView::Connect(decoder, settings);
  if (FAILED(hr)) return hr;
  config_ = ModuleConfigOf(decoder);
  return config_ ? S_OK : E_FAIL;
}

// Callers hold the lock. The sequence's interlace value is left alone, and so is the last answer
// given, which IsInterlacedPicture repeats while there is no picture.
void Mpeg2View::ReleasePicture() {
  // The storage stays for the next picture; only the flag says there is one.
  picturePresent_ = false;
  hasPicture_ = false;
  heightInMbs_ = widthInMbs_ = height_ = width_ = 0;
}

HRESULT Mpeg2View::FetchPictureData() {
  std::lock_guard lock(lock_);
  // Dropping the old picture first means that each early return below leaves the view without one,
  // not with a stale one.
  ReleasePicture();
  if (!config_) return E_FAIL;
  VARIANT value;
  VariantInit(&value);
  const HRESULT hr = config_->GetValue(&kMpeg2PictureRecordParam, &value);
  if (FAILED(hr)) return E_FAIL;
  // Only a full-width address is one: any other type would be a truncated
  // or made-up pointer.
  if (value.vt != VT_BYREF) return E_FAIL;
  if (!value.byref) return hr;
  // A refused record leaves picturePresent_ false, so nothing reads what the copy holds at that
  // point.
  if (CopyMpeg2Picture(*static_cast<const Mpeg2PictureInfo*>(value.byref), picture_) != Mpeg2CopyRefusal::kNone) {
    ++refused_;
    return E_FAIL;
  }
  heightInMbs_ = picture_.height;
  widthInMbs_ = picture_.width;
  // The copy counts in macroblocks; these are pixels, 16 to a macroblock.
  height_ = 16 * picture_.height;
  width_ = 16 * picture_.width;
  // The overlays' interlace value is the picture's own structure: a field
  // picture's table holds its fields one after the other.
  interlaced_ = picture_.framePicture ? 0 : 1;
  const Mpeg2PictureInfo& r = picture_.info;
  // This describes the sequence, whereas interlaced_ describes the single picture: a frame picture
  // in an interlaced sequence has interlaced_ 0 and this value 1.
  sequenceInterlace_ = r.sequence_extension_present && r.sequence_extension.progressive_sequence == 0 ? 1 : 0;
  picturePresent_ = true;
  // Set after sequenceInterlace_, so that a reader without the lock who sees true also finds the
  // interlace value already stored.
  hasPicture_ = true;
  return hr;
}

int Mpeg2View::IsInterlacedPicture() {
  if (hasPicture_) lastInterlace_ = sequenceInterlace_.load();
  return lastInterlace_;
}

// The caller must hold the lock and have checked that a picture is present, since the layout is
// computed from the copy.
Mpeg2Layout Mpeg2View::CurrentLayout() const {
  const int interlaceView = settings_ ? settings_->Current()->m_eInterlaceView : 0;
  return LayoutOf(picture_, interlaceView, interlaced_);
}

RECT* Mpeg2View::GetMbRect(RECT* rect, int x, int y) {
  std::lock_guard lock(lock_);
  if (!rect) return rect;
  if (!picturePresent_) {
    *rect = RECT{0, 0, 16, 8};
    return rect;
  }
  const Mpeg2Layout layout = CurrentLayout();
  // Solid fields halve the row height and double the number of rows. At x 20, y 20 the result is
  // then (16, 16, 32, 24), against (16, 16, 32, 32) with rows of 16. A point outside the picture
  // gets the first macroblock's rectangle.
  const int e = layout.solidFields ? 8 : 16;
  const int rows = layout.solidFields ? 2 * layout.height : layout.height;
  const int column = x / 16, row = y / e;
  if (column >= 0 && column < layout.width && row >= 0 && row < rows)
    *rect = RECT{16 * column, e * row, 16 * column + 16, e * (row + 1)};
  else
    *rect = RECT{0, 0, 16, e};
  return rect;
}

// Shared frame of the six single overlays. The lock is held while drawing, so a fetch cannot
// replace the picture midway, and the layout and the drawing options come from the same settings
// object.
template <class Draw>
HRESULT Mpeg2View::DrawOne(Draw&& draw) {
  std::lock_guard lock(lock_);
  if (!decoder_ || !settings_) return E_FAIL;
  if (!picturePresent_) return S_OK;
  const auto settings = settings_->Current();
  const Mpeg2Layout layout = LayoutOf(picture_, settings->m_eInterlaceView, interlaced_);
  draw(Mpeg2OverlayPicture{picture_, layout}, *settings);
  return S_OK;
}

HRESULT Mpeg2View::DrawQuantiser(OverlayCanvas& canvas, bool numbers) {
  return DrawOne([&](const Mpeg2OverlayPicture& in, const AppSettings&) { DrawMpeg2Quantiser(canvas, in, numbers); });
}
HRESULT Mpeg2View::DrawMbSizes(OverlayCanvas& canvas) {
  return DrawOne([&](const Mpeg2OverlayPicture& in, const AppSettings&) { DrawMpeg2MbSizes(canvas, in); });
}
HRESULT Mpeg2View::DrawSliceBoundaries(OverlayCanvas& canvas) {
  return DrawOne([&](const Mpeg2OverlayPicture& in, const AppSettings&) { DrawMpeg2SliceBoundaries(canvas, in); });
}
HRESULT Mpeg2View::DrawMbTypes(OverlayCanvas& canvas) {
  return DrawOne(
      [&](const Mpeg2OverlayPicture& in, const AppSettings& s) { DrawMpeg2MbTypes(canvas, in, s.m_mpeg2Colors); });
}
HRESULT Mpeg2View::DrawPartitions(OverlayCanvas& canvas) {
  return DrawOne([&](const Mpeg2OverlayPicture& in, const AppSettings&) { DrawMpeg2Partitions(canvas, in); });
}
HRESULT Mpeg2View::DrawMotionVectors(OverlayCanvas& canvas) {
  return DrawOne([&](const Mpeg2OverlayPicture& in, const AppSettings& s) {
    DrawMpeg2MotionVectors(canvas, in, s.m_mpeg2Colors);
  });
}

// Holds the lock while the methods called here take it again through DrawOne, so lock_ has to be
// one that its owning thread can lock repeatedly. The order decides what ends up on top, with
// vectors last. The results of the single overlays are not passed on.
HRESULT Mpeg2View::DrawOverlays(OverlayCanvas& canvas) {
  std::lock_guard lock(lock_);
  if (!decoder_ || !settings_) return E_FAIL;
  if (!picturePresent_) return S_OK;
  const auto s = settings_->Current();
  if (s->m_bMbQuantVisible) DrawQuantiser(canvas, s->m_bNumbersOnQuantizer != 0);
  if (s->m_bMbSizeVisible) DrawMbSizes(canvas);
  if (s->m_bMbSliceBndVisible) DrawSliceBoundaries(canvas);
  if (s->m_bMbTypesVisible) DrawMbTypes(canvas);
  if (s->m_bMbPartitionVisible) DrawPartitions(canvas);
  if (s->m_bMbMVectorsVisible) DrawMotionVectors(canvas);
  return S_OK;
}

HRESULT Mpeg2View::GetMbInfoText(int x, int y, std::string* text) {
  std::lock_guard lock(lock_);
  if (!text) return E_POINTER;
  text->clear();
  // Without a picture the default position stands in, so that case and a point outside the picture
  // share the error path below.
  const Mpeg2MbPosition at = picturePresent_ ? MbAtPoint(CurrentLayout(), x, y) : Mpeg2MbPosition{};
  if (!at.Exists()) {
    *text = "incorrect block info";
    return E_FAIL;
  }
  *text = Mpeg2MbInfoText(picture_.Mb(at.column, at.row), at.column, at.row, picture_.width, picture_.framePicture);
  return S_OK;
}

HRESULT Mpeg2View::FillHeadersTree(HeaderTreeTarget* target) {
  std::lock_guard lock(lock_);
  // A null record tells the tree that there is no picture.
  return headers_.Fill(target, picturePresent_ ? &picture_.info : nullptr);
}

HRESULT Mpeg2View::GetStatistics(FrameStatistics* statistics) {
  std::lock_guard lock(lock_);
  if (!statistics || !picturePresent_) return E_POINTER;
  FillMpeg2Statistics(picture_, *statistics);
  return S_OK;
}

HRESULT Mpeg2View::GetFileInfoText(StreamDescription* description) {
  std::lock_guard lock(lock_);
  if (!description || !picturePresent_) return E_POINTER;
  // The result is passed on, so a picture without a sequence header gives E_FAIL with a partly
  // filled description.
  return DescribeMpeg2Stream(picture_, *description);
}
