#include "indexbuilder/sequence_mpeg4.h"

#include <climits>
#include <cstdlib>

#include "indexbuilder/picture_mpeg4.h"
#include "spl/mpeg4/mpeg4_hdr_vid_obj_layer.h"
#include "spl/mpeg4/mpeg4_hdr_vid_obj_plane.h"
#include "spl/mpeg4/mpeg4_stream_descriptor.h"

namespace {

// ticks / resolution seconds in 100 ns. Whole seconds and the rest apart,
// so the product stays small; a count a damaged stream drove beyond any
// real time (ticks of a large resolution read in a small one) saturates.
int64_t TimeOfTicks(int64_t ticks, int32_t resolution) {
  int64_t time = 0;
  if (__builtin_mul_overflow(ticks / resolution, int64_t{10'000'000}, &time) ||
      __builtin_add_overflow(time, ticks % resolution * 10'000'000 / resolution, &time))
    return ticks < 0 ? INT64_MIN : INT64_MAX;
  return time;
}

}  // namespace

CSequenceMPEG4::CSequenceMPEG4(const SPL::StreamID& id, const SPL_MPEG4::MPEG4StreamDescriptor*)
    : CSequenceBase(id) {}

void CSequenceMPEG4::ResetState() {
  CSequenceBase::ResetState();
  gop_.Clear();
  pendingOffset_ = kMissingOffset;
  haveIncrement_ = false;
  lastIncrement_ = 0;
  wrap_ = 0;
  placeholders_.Reset();
  unshown_.Reset();
  vopStamps_.Reset();
  fieldBVops_ = {};
}

void CSequenceMPEG4::OnMpeg4OtherUnit(int64_t offset) {
  if (indexing_) KeepPendingOffset(offset);
}

void CSequenceMPEG4::OnMpeg4Vol(int64_t offset, const SPL_MPEG4::MPEG4HdrVidObjLayer& vol) {
  if (indexing_) KeepPendingOffset(offset);
  if (vol.vop_time_increment_resolution != 0) resolution_ = vol.vop_time_increment_resolution;
  sprites_ = vol.sprite_enable != 0;
  vopStamps_.Layer(vol);
  fieldBVops_.OnLayer(vol.interlaced != 0);
}

void CSequenceMPEG4::OnMpeg4Vop(int64_t offset, const SPL_MPEG4::MPEG4HdrVidObjPlane& vop, int64_t time) {
  if (!indexing_) return;
  if (!vop.IsValid() || (vop.vop_coding_type == SPL_MPEG4::Vop_S && !sprites_)) {
    // A VOP header that cannot be read, or a sprite VOP in a layer without
    // sprites, is damage: only it is passed over, the group goes on.
    CountDamagedHeader();
    return;
  }
  const int64_t ticks = TicksOf(vop.vop_time_increment);
  if (!ShownByFieldTimes(vop, ticks)) return;
  // A placeholder (the not-coded VOP packed B-VOPs leave after each B-VOP)
  // shows nothing: it is no picture, and its bytes stay with the picture
  // before, so numbers and entries are those of the pictures a decoder
  // shows. Its time still counts for the increment's wrap.
  if (placeholders_.IsPlaceholder(vop)) return;
  // Every packet's stamps are filled in, an unshown picture's too.
  PictureBase stamps(0);
  stamps.presentationTime = time;
  stamps.decodeTime = time != kMissingTime ? TakenDecodeTime() : kMissingTime;
  const int64_t decodeTime = vopStamps_.Fill(stamps, vop.vop_coding_type == SPL_MPEG4::Vop_B);
  if (unshown_.IsUnshown(SPL::RoleOfVop(vop))) {
    // Its bytes and the headers that led it are its own: the next picture
    // starts at its own header.
    pendingOffset_ = kMissingOffset;
    accessUnits_.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  if (vop.vop_coding_type == SPL_MPEG4::Vop_I) EmitGroup(decodeTime);

  if (gop_.IsEmpty()) gopOrigin_ = ticks;
  auto picture = gop_.NewPicture<PictureMPEG4>(vop, GroupNumber(ticks, gopOrigin_));
  picture->displayTime = TimeOfTicks(ticks, resolution_);
  picture->presentationTime = stamps.presentationTime;
  picture->decodeTime = stamps.decodeTime;
  picture->offset = pendingOffset_ != kMissingOffset ? pendingOffset_ : offset;
  pendingOffset_ = kMissingOffset;
  gop_.AddPicture(std::move(picture));
  accessUnits_.fetch_add(1, std::memory_order_relaxed);
}

bool CSequenceMPEG4::ShownByFieldTimes(const SPL_MPEG4::MPEG4HdrVidObjPlane& vop, int64_t ticks) {
  return fieldBVops_.Shown(vop.vop_coding_type == SPL_MPEG4::Vop_B, ticks);
}

int64_t CSequenceMPEG4::TicksOf(int64_t increment) {
  if (!haveIncrement_) {
    lastIncrement_ = increment;
    haveIncrement_ = true;
  }
  if (std::llabs(increment - lastIncrement_) > resolution_ / 2)
    wrap_ += increment >= lastIncrement_ ? -resolution_ : resolution_;
  lastIncrement_ = increment;
  return increment + wrap_;
}

void CSequenceMPEG4::EmitGroup(int64_t nextDecodeTime) {
  if (!gop_.IsEmpty()) vopStamps_.Time(gop_, nextDecodeTime);
  EmitGop(gop_, [](const PictureBase& picture, int32_t* type) {
    return PictureMPEG4::EntryTypeOf(static_cast<const PictureMPEG4&>(picture).vop_coding_type, type);
  });
}

void CSequenceMPEG4::FlushLastGroup() {
  if (indexing_) EmitGroup(kMissingTime);
}

HRESULT CSequenceMPEG4::WriteIndex(CIndexFile& file) {
  FlushLastGroup();
  return WriteEntries(file);
}
