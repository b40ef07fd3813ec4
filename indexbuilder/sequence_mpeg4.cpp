#include "indexbuilder/sequence_mpeg4.h"

#include <cstdlib>

#include "indexbuilder/picture_mpeg4.h"
#include "spl/mpeg4/mpeg4_hdr_vid_obj_layer.h"
#include "spl/mpeg4/mpeg4_hdr_vid_obj_plane.h"
#include "spl/mpeg4/mpeg4_stream_descriptor.h"

CSequenceMPEG4::CSequenceMPEG4(const SPL::StreamID& id, const SPL_MPEG4::MPEG4StreamDescriptor*)
    : CSequenceBase(id) {}

void CSequenceMPEG4::ResetState() {
  CSequenceBase::ResetState();
  gop_.Clear();
  pendingOffset_ = kMissingOffset;
  haveIncrement_ = false;
  lastIncrement_ = 0;
  wrap_ = 0;
}

void CSequenceMPEG4::OnMpeg4OtherUnit(int64_t offset) {
  if (indexing_) KeepPendingOffset(offset);
}

void CSequenceMPEG4::OnMpeg4Vol(int64_t offset, const SPL_MPEG4::MPEG4HdrVidObjLayer& vol) {
  if (indexing_) KeepPendingOffset(offset);
  if (vol.vop_time_increment_resolution != 0) resolution_ = vol.vop_time_increment_resolution;
}

void CSequenceMPEG4::OnMpeg4Vop(int64_t offset, const SPL_MPEG4::MPEG4HdrVidObjPlane& vop, int64_t time) {
  if (!indexing_) return;
  if (!vop.IsValid() || vop.vop_coding_type == SPL_MPEG4::Vop_I) EmitGroup();
  if (!vop.IsValid()) return;

  const int64_t increment = vop.vop_time_increment;
  if (!haveIncrement_) {
    lastIncrement_ = increment;
    haveIncrement_ = true;
  }
  if (std::llabs(increment - lastIncrement_) > resolution_ / 2)
    wrap_ += increment >= lastIncrement_ ? -resolution_ : resolution_;
  lastIncrement_ = increment;
  const int64_t ticks = increment + wrap_;

  if (gop_.IsEmpty()) gopOrigin_ = ticks;
  auto picture = std::make_unique<PictureMPEG4>(vop, GroupNumber(ticks, gopOrigin_));
  // Whole seconds apart, so a long or wild run cannot overflow.
  picture->displayTime = ticks / resolution_ * 10'000'000 + ticks % resolution_ * 10'000'000 / resolution_;
  picture->presentationTime = time;
  picture->offset = pendingOffset_ != kMissingOffset ? pendingOffset_ : offset;
  pendingOffset_ = kMissingOffset;
  gop_.AddPicture(std::move(picture));
  accessUnits_.fetch_add(1, std::memory_order_relaxed);
}

void CSequenceMPEG4::EmitGroup() {
  EmitGop(gop_, [](const PictureBase& picture, int32_t* type) {
    return PictureMPEG4::EntryTypeOf(static_cast<const PictureMPEG4&>(picture).vop_coding_type, type);
  });
}

void CSequenceMPEG4::FlushLastGroup() { OnMpeg4Vop(0, SPL_MPEG4::MPEG4HdrVidObjPlane{}, kMissingTime); }

HRESULT CSequenceMPEG4::WriteIndex(CIndexFile& file) {
  FlushLastGroup();
  return WriteEntries(file);
}
