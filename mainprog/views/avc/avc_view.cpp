/*
 * Keeps one decoded picture for the H.264 view and answers drawing, hit-test, text, tree and
 * statistics requests from it. FetchPictureData drops the old picture, copies the decoder's record
 * and builds the macroblock map; later requests work on that copy, not on the decoder's memory.
 * Connect has to succeed first, since it supplies the interface the record is read through. lock_
 * guards the copy and the map, and picturePresent_ tells whether they may be used. The map depends
 * on the interlace view setting and is rebuilt before drawing when that changes.
 */
#include "mainprog/views/avc/avc_view.h"

#include "mainprog/views/avc/avc_mb_text.h"
#include "mainprog/views/avc/avc_overlays.h"
#include "mainprog/views/avc/avc_statistics.h"
#include "mainprog/views/avc/avc_stream_description.h"
#include "mainprog/views/module_config_of.h"
#include "platform/com/variant.h"

using avc_records::AvcMbInfo;
using avc_records::AvcPictureInfo;

AvcView::AvcView() = default;

AvcView::~AvcView() {
  // ReleasePicture takes lock_ again, as the inner calls of DrawOverlays and GetMbInfoText do, so
  // the mutex has to be recursive.
  std::lock_guard lock(lock_);
  ReleasePicture();
  sei_.Reset();
}

HRESULT AvcView::Connect(IBaseFilter* decoder, const SettingsStore* settings) {
  std::lock_guard lock(lock_);
  const HRESULT hr = CodecView::Connect(decoder, settings);
  if (FAILED(hr)) return hr;
  config_ = ModuleConfigOf(decoder);
  return config_ ? S_OK : E_FAIL;
}

HRESULT AvcView::ReleasePicture() {
  std::lock_guard lock(lock_);
  // The storage stays for the next picture; only the flag says there is one.
  picturePresent_ = false;
  hasPicture_ = false;
  heightInMbs_ = widthInMbs_ = height_ = width_ = 0;
  return S_OK;
}

HRESULT AvcView::FetchPictureData() {
  std::lock_guard lock(lock_);
  // Released first, so that every early return below leaves the view without a picture rather than
  // with the previous one.
  ReleasePicture();
  if (!config_) return E_FAIL;
  VARIANT value;
  VariantInit(&value);
  const HRESULT hr = config_->GetValue(&kAvcPictureRecordParam, &value);
  if (FAILED(hr)) return E_FAIL;
  // Only a full-width address is one: any other type would be a truncated
  // or made-up pointer.
  if (value.vt != VT_BYREF) return E_FAIL;
  // A null address means no picture, which is no error: the success code is passed on and the view
  // stays empty.
  if (!value.byref) return hr;
  const auto& record = *static_cast<const AvcPictureInfo*>(value.byref);
  if (CopyAvcPicture(record, picture_) != AvcCopyRefusal::kNone) {
    ++refused_;
    return E_FAIL;
  }
  sei_.Copy(record);  // a count out of range keeps the previous SEI
  heightInMbs_ = picture_.height;
  widthInMbs_ = picture_.width;
  height_ = 16 * picture_.height;
  width_ = 16 * picture_.width;
  // Set before BuildMbMap, which returns E_PENDING without it. The map holds pointers to
  // macroblocks, so one built for the previous picture must not be used with the new copy.
  picturePresent_ = true;
  hasPicture_ = true;
  pictureInterlace_ = picture_.interlace;
  BuildMbMap();
  return hr;
}

int AvcView::CurrentInterlaceView() const {
  return settings_ ? settings_->Current()->m_eInterlaceView : 0;
}

HRESULT AvcView::BuildMbMap() {
  std::lock_guard lock(lock_);
  if (!picturePresent_) return E_PENDING;
  mapInterlaceView_ = CurrentInterlaceView();
  BuildAvcMbMap(picture_, mapInterlaceView_, map_);
  return S_OK;
}

// The result points into the view's own copy, so a caller has to hold lock_ for as long as it uses
// it, as GetMbInfoText does.
const AvcMbInfo* AvcView::MbAtPoint(int x, int y) {
  std::lock_guard lock(lock_);
  if (!picturePresent_) return nullptr;
  // Point (100, 40) falls in column 6, row 2. Division truncates towards zero, so -15 to -1 also
  // count as column or row 0; -16 would give -1, an index outside the map, and is refused.
  const int column = x / 16, row = y / 16;
  if (x <= -16 || y <= -16 || column >= widthInMbs_ || row >= heightInMbs_) return nullptr;
  const AvcMbInfo* mb = map_[static_cast<size_t>(row) * static_cast<size_t>(widthInMbs_) + static_cast<size_t>(column)];
  return mb && mb->valid ? mb : nullptr;
}

RECT* AvcView::GetMbRect(RECT* rect, int x, int y) {
  std::lock_guard lock(lock_);
  if (!rect) return rect;
  const int column = x / 16, row = y / 16;
  // Without a picture the counts are 0, so the fallback, the first macroblock's rectangle, is the
  // answer for any point.
  if (x > -16 && y > -16 && column < widthInMbs_ && row < heightInMbs_)
    *rect = RECT{16 * column, 16 * row, 16 * column + 16, 16 * row + 16};
  else
    *rect = RECT{0, 0, 16, 16};
  return rect;
}

int AvcView::IsInterlacedPicture() {
  // Takes no lock, and while there is no picture, as between a release and the next fetch, repeats
  // the last known value.
  if (hasPicture_) lastInterlace_ = pictureInterlace_.load();
  return lastInterlace_;
}

bool AvcView::UseSolidFields() { return IsInterlacedPicture() == 1; }

template <class Draw>
HRESULT AvcView::DrawOne(Draw&& draw) {
  std::lock_guard lock(lock_);
  if (!decoder_ || !settings_) return E_FAIL;
  if (!picturePresent_) return S_OK;
  try {
    const auto settings = settings_->Current();
    if (settings->m_eInterlaceView != mapInterlaceView_) BuildMbMap();
    draw(AvcOverlayPicture{picture_, map_}, *settings);
  } catch (...) {
    return E_FAIL;
  }
  return S_OK;
}

HRESULT AvcView::DrawQuantiser(OverlayCanvas& canvas, bool numbers) {
  return DrawOne([&](const AvcOverlayPicture& in, const AppSettings&) { DrawAvcQuantiser(canvas, in, numbers); });
}
HRESULT AvcView::DrawMbSizes(OverlayCanvas& canvas) {
  return DrawOne([&](const AvcOverlayPicture& in, const AppSettings&) { DrawAvcMbSizes(canvas, in); });
}
HRESULT AvcView::DrawSliceBoundaries(OverlayCanvas& canvas) {
  return DrawOne([&](const AvcOverlayPicture& in, const AppSettings&) { DrawAvcSliceBoundaries(canvas, in); });
}
HRESULT AvcView::DrawMbTypes(OverlayCanvas& canvas) {
  return DrawOne([&](const AvcOverlayPicture& in, const AppSettings& s) { DrawAvcMbTypes(canvas, in, s.m_avcColors); });
}
HRESULT AvcView::DrawPartitions(OverlayCanvas& canvas) {
  return DrawOne([&](const AvcOverlayPicture& in, const AppSettings&) { DrawAvcPartitions(canvas, in); });
}
HRESULT AvcView::DrawMotionVectors(OverlayCanvas& canvas) {
  return DrawOne(
      [&](const AvcOverlayPicture& in, const AppSettings& s) { DrawAvcMotionVectors(canvas, in, s.m_avcColors); });
}
HRESULT AvcView::DrawFirstRefIds(OverlayCanvas& canvas) {
  return DrawOne([&](const AvcOverlayPicture& in, const AppSettings&) { DrawAvcFirstRefIds(canvas, in); });
}

HRESULT AvcView::DrawOverlays(OverlayCanvas& canvas) {
  std::lock_guard lock(lock_);
  if (!decoder_ || !settings_) return E_FAIL;
  if (!picturePresent_) return S_OK;
  const auto s = settings_->Current();
  if (s->m_eInterlaceView != mapInterlaceView_) BuildMbMap();
  // Later overlays paint over earlier ones, so this order is visible. The answer is that of the
  // last overlay drawn, the boundaries aside, and S_OK when none is switched on.
  HRESULT result = S_OK;
  if (s->m_bMbQuantVisible) result = DrawQuantiser(canvas, s->m_bNumbersOnQuantizer != 0);
  if (s->m_bMbSizeVisible) result = DrawMbSizes(canvas);
  // The boundaries' result is never the answer.
  if (s->m_bMbSliceBndVisible) DrawSliceBoundaries(canvas);
  if (s->m_bMbTypesVisible) result = DrawMbTypes(canvas);
  if (s->m_bMbPartitionVisible) result = DrawPartitions(canvas);
  if (s->m_bMbMVectorsVisible) result = DrawMotionVectors(canvas);
  if (s->m_bFirstRefIDVisible) result = DrawFirstRefIds(canvas);
  return result;
}

HRESULT AvcView::GetMbInfoText(int x, int y, std::string* text) {
  std::lock_guard lock(lock_);
  const AvcMbInfo* mb = text ? MbAtPoint(x, y) : nullptr;
  if (!mb) {
    if (text) *text = "incorrect block info";
    return E_FAIL;
  }
  try {
    *text = AvcMbInfoText(*mb, picture_.available);
  } catch (...) {
    *text = "error";
    return E_FAIL;
  }
  return S_OK;
}

HRESULT AvcView::FillHeadersTree(HeaderTreeTarget* target) {
  std::lock_guard lock(lock_);
  if (!picturePresent_) return headers_.Fill(target, nullptr);
  const AvcHeaderPicture picture{picture_.sps, picture_.pps, picture_.slices, &sei_};
  return headers_.Fill(target, &picture);
}

HRESULT AvcView::GetStatistics(FrameStatistics* statistics) {
  std::lock_guard lock(lock_);
  if (!statistics) return E_POINTER;
  if (!picturePresent_) {
    // Zeroed as well as refused, so a caller that ignores the result does not show the previous
    // picture's totals.
    ClearAvcStatistics(*statistics);
    return E_POINTER;
  }
  FillAvcStatistics(picture_, *statistics);
  return S_OK;
}

HRESULT AvcView::GetFileInfoText(StreamDescription* description) {
  std::lock_guard lock(lock_);
  if (!description) return E_POINTER;
  // Set before the picture check, so the stream type is filled even without a picture;
  // DescribeAvcStream leaves it alone.
  description->videoStreamType = "AVC/H.264";
  if (!picturePresent_) return E_POINTER;
  return DescribeAvcStream(picture_, *description);
}
