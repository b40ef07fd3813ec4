#include "indexbuilder/sequence_vc1.h"

#include <limits>

// The sequence layer arrives before any picture can be read: the probe's
// copy is not needed.
CSequenceVC1::CSequenceVC1(const SPL::StreamID& id, const SPL_VC1::VC1StreamDescriptor*)
    : CSequenceBase(id), framePeriod_(FramePeriodOf(SPL_VC1::VC1HdrSequenceLayer{})) {
  header_.typeCode = {0, 0, 0, 0};
}

SPL::PicturePeriod CSequenceVC1::FramePeriodOf(const SPL_VC1::VC1HdrSequenceLayer& layer) {
  const SPL::PicturePeriod period = SPL::Vc1PicturePeriod(layer);
  return period.Whole() > 0 && period.Whole() <= std::numeric_limits<int32_t>::max()
             ? period
             : SPL::PicturePeriod(kDefaultPictureDuration);
}

void CSequenceVC1::ResetState() {
  CSequenceBase::ResetState();
  gop_.Clear();
  run_.clear();
  counter_ = 0;
  pendingOffset_ = kMissingOffset;
}

void CSequenceVC1::OnVc1EntryPoint(int64_t offset, const SPL_VC1::VC1HdrEntryPoint&) {
  if (indexing_) KeepPendingOffset(offset);
}

void CSequenceVC1::OnVc1Sequence(int64_t offset, const SPL_VC1::VC1HdrSequenceLayer& layer) {
  if (indexing_) KeepPendingOffset(offset);
  framePeriod_ = FramePeriodOf(layer);
}

void CSequenceVC1::OnVc1Picture(int64_t offset, const SPL_VC1::VC1HdrPictureLayer& header) {
  if (!indexing_ || !header.IsValid()) return;
  const Coded coded{header.GetPictureType(), pendingOffset_ != kMissingOffset ? pendingOffset_ : offset, framePeriod_};
  pendingOffset_ = kMissingOffset;
  accessUnits_.fetch_add(1, std::memory_order_relaxed);
  if (PictureVC1::IsAnchor(coded.type)) {
    ReleaseRun();
    // The B pictures coded after an I picture are shown before it but after
    // the previous anchor: they open the I picture's group with it.
    if (coded.type == SPL_VC1::PictureType_I) FlushGop();
  }
  run_.push_back(coded);
}

void CSequenceVC1::ReleaseRun() {
  if (run_.empty()) return;
  // Without an anchor ahead (a stream that starts with B pictures) the run
  // is shown as coded.
  const bool anchored = PictureVC1::IsAnchor(run_.front().type);
  const int32_t last = counter_ + static_cast<int32_t>(run_.size()) - 1;
  for (size_t i = 0; i < run_.size(); ++i) {
    const int32_t number = !anchored ? counter_ + static_cast<int32_t>(i)
                           : i == 0  ? last
                                     : counter_ + static_cast<int32_t>(i) - 1;
    auto picture = gop_.NewPicture<PictureVC1>(run_[i].type, number);
    picture->offset = run_[i].offset;
    picture->duration = run_[i].duration;
    gop_.AddPicture(std::move(picture));
  }
  counter_ = last + 1;
  run_.clear();
}

void CSequenceVC1::FlushGop() {
  TimeAndEmitGop(gop_, [](const PictureBase& picture, int32_t* type) {
    return PictureVC1::EntryTypeOf(static_cast<const PictureVC1&>(picture).picture_type, type);
  });
  // Numbers only order a group; starting each group at 0 keeps them small.
  counter_ = 0;
}

HRESULT CSequenceVC1::WriteIndex(CIndexFile& file) {
  ReleaseRun();
  FlushGop();
  return WriteEntries(file);
}
