/*
 * Serves one decoded picture at a time: a fetch replaces the copy and raises picturePresent_, and
 * drawing, macroblock text, statistics and the headers tree are answered from that copy until the
 * next fetch. Connect has to succeed first, since it obtains the interface that fetching reads.
 * These methods hold lock_ while they run, so a fetch cannot replace the picture under a reader.
 * The header dumpers live longer than a picture and are kept between tree fills.
 */
#include "mainprog/views/mpeg4/mpeg4_view.h"

#include <new>

#include "mainprog/views/mpeg4/mpeg4_mb_text.h"
#include "mainprog/views/mpeg4/mpeg4_overlays.h"
#include "mainprog/views/mpeg4/mpeg4_statistics.h"
#include "mainprog/views/mpeg4/mpeg4_stream_description.h"

using mpeg4dec::DecodedFrameInfo;

namespace {

// Makes the dumper and appends its block the first time its header is
// present, refreshes it while it is, and deletes it (with its lines) when
// the header is gone.
template <class Dumper, class Record>
void ShowBlock(std::unique_ptr<Dumper>& dumper, bool present, HeaderTreeTarget* target, const Record* record) {
  if (!present) {
    dumper.reset();
    return;
  }
  // Attached only once, or each picture would add the block again. A live dumper keeps its first
  // target; target is used only when a block is made.
  if (!dumper) {
    dumper = std::make_unique<Dumper>();
    dumper->Attach(target, kTreeRoot, -1);
  }
  dumper->Update(record);
}

}  // namespace

Mpeg4View::Mpeg4View() = default;

// The tree given to FillHeadersTree must still exist here, because the blocks remove their lines
// from it.
Mpeg4View::~Mpeg4View() {
  std::lock_guard lock(lock_);
  // Each dumper takes its own lines out of the tree.
  h263_.reset();
  gov_.reset();
  vop_.reset();
  vol_.reset();
  vos_.reset();
}

HRESULT Mpeg4View::Connect(IBaseFilter* decoder, const SettingsStore* settings) {
  std::lock_guard lock(lock_);
  const HRESULT hr = CodecView::Connect(decoder, settings);
  if (FAILED(hr)) return hr;
  ComPtr<mpeg4dec::IDecoderFrameInfo> frameInfo;
  if (FAILED(decoder->QueryInterface(mpeg4dec::IID_IDecoderFrameInfo, frameInfo.ReleaseAndGetVoidAddress())) ||
      !frameInfo) {
    // Drops the interface of an earlier connection, so a later fetch fails instead of reading the
    // old decoder.
    frameInfo_ = nullptr;
    return E_FAIL;
  }
  frameInfo_ = frameInfo;
  return S_OK;
}

// Called with lock_ held.
void Mpeg4View::ReleasePicture() {
  // The storage stays for the next picture; only the flag says there is one.
  picturePresent_ = false;
  heightInMbs_ = widthInMbs_ = height_ = width_ = 0;
}

HRESULT Mpeg4View::FetchPictureData() {
  std::lock_guard lock(lock_);
  // Done before anything can fail, so the error paths below leave no picture rather than the
  // previous one.
  ReleasePicture();
  if (!frameInfo_) return E_FAIL;
  DecodedFrameInfo* record = nullptr;
  const HRESULT hr = frameInfo_->GetFrameInfo(&record);
  if (FAILED(hr)) return E_FAIL;
  if (!record) return hr;
  try {
    if (!CopyMpeg4Picture(*record, picture_)) {
      // Counts only records that CopyMpeg4Picture turns down, not filter or allocation failures.
      ++refused_;
      return E_FAIL;
    }
  } catch (const std::bad_alloc&) {
    // picture_ may be partly written here, but picturePresent_ is still false, so it is not read.
    return E_FAIL;
  }
  heightInMbs_ = picture_.Height();
  widthInMbs_ = picture_.Width();
  // Whole macroblocks: 120 × 68 of them give 1920 × 1088, even if fewer lines are meant to be
  // shown.
  height_ = 16 * heightInMbs_;
  width_ = 16 * widthInMbs_;
  interlaced_ = 0;
  picturePresent_ = true;
  return hr;
}

HRESULT Mpeg4View::DrawOverlays(OverlayCanvas& canvas) {
  std::lock_guard lock(lock_);
  if (!decoder_ || !settings_) return E_FAIL;
  if (!picturePresent_) return S_OK;
  // Read once, so the overlays of one picture share the same settings; colours refers into what s
  // points to.
  const auto s = settings_->Current();
  const Mpeg4Colors& colours = s->m_mpeg4Colors;
  if (s->m_bMbQuantVisible) DrawMpeg4Quantiser(canvas, picture_, s->m_bNumbersOnQuantizer != 0);
  if (s->m_bMbSizeVisible) DrawMpeg4MbSizes(canvas, picture_);
  if (s->m_bMbSliceBndVisible) DrawMpeg4PacketBoundaries(canvas, picture_);
  if (s->m_bMbTypesVisible) DrawMpeg4MbTypes(canvas, picture_, colours);
  if (s->m_bMbPartitionVisible) DrawMpeg4Partitions(canvas, picture_);
  if (s->m_bMbMVectorsVisible) DrawMpeg4MotionVectors(canvas, picture_, colours);
  return S_OK;
}

// A point outside the picture, or no picture, gives the first macroblock's rectangle. Point (35,
// 20) inside it gives left 32, top 16, right 48, bottom 32.
RECT* Mpeg4View::GetMbRect(RECT* rect, int x, int y) {
  std::lock_guard lock(lock_);
  if (!rect) return rect;
  const int column = x / 16, row = y / 16;
  if (picturePresent_ && x > -16 && y > -16 && column < widthInMbs_ && row < heightInMbs_)
    *rect = RECT{16 * column, 16 * row, 16 * column + 16, 16 * row + 16};
  else
    *rect = RECT{0, 0, 16, 16};
  return rect;
}

HRESULT Mpeg4View::GetMbInfoText(int x, int y, std::string* text) {
  std::lock_guard lock(lock_);
  if (!text) return E_POINTER;
  text->clear();
  // Division truncates toward zero, so -15 … -1 still fall in column 0.
  const int column = x / 16, row = y / 16;
  // Mb() does no range check, so the point must be rejected here.
  if (!picturePresent_ || x <= -16 || y <= -16 || column >= widthInMbs_ || row >= heightInMbs_) {
    *text = "incorrect block info";
    return E_FAIL;
  }
  try {
    *text = Mpeg4MbInfoText(picture_.Mb(column, row), column, row);
  } catch (const std::bad_alloc&) {
    *text = "incorrect block info";
    return E_FAIL;
  }
  return S_OK;
}

HRESULT Mpeg4View::FillHeadersTree(HeaderTreeTarget* target) {
  std::lock_guard lock(lock_);
  if (!picturePresent_ || !target) return E_POINTER;
  const DecodedFrameInfo& info = picture_.info;
  try {
    // Blocks that first appear in the same picture are appended in the order of these calls.
    ShowBlock(vos_, info.vos_seen != 0, target, &info);
    ShowBlock(vol_, info.vol.filled != 0, target, &info.vol);
    ShowBlock(gov_, info.gov_seen != 0, target, &info);
    ShowBlock(vop_, info.vop.filled != 0, target, &info.vop);
    ShowBlock(h263_, info.short_header.filled != 0, target, &info.short_header);
  } catch (const std::bad_alloc&) {
    return E_FAIL;
  }
  return S_OK;
}

HRESULT Mpeg4View::GetStatistics(FrameStatistics* statistics) {
  std::lock_guard lock(lock_);
  if (!statistics || !picturePresent_) return E_POINTER;
  // Extremes are compared with what the record already holds, so a caller that reuses one must
  // reset it first.
  FillMpeg4Statistics(picture_, *statistics);
  return S_OK;
}

HRESULT Mpeg4View::GetFileInfoText(StreamDescription* description) {
  std::lock_guard lock(lock_);
  if (!description || !picturePresent_) return E_POINTER;
  try {
    DescribeMpeg4Stream(picture_, *description);
  } catch (const std::bad_alloc&) {
    return E_FAIL;
  }
  return S_OK;
}
