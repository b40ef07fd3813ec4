/*
 * Makes the child boxes of a track and answers questions about the track by walking down to them.
 * CreateChild fills the member pointers as boxes turn up, and a pointer stays null when its box is
 * absent. The queries therefore test each level on the way, from the media box to the sample table
 * and its own children, before using it.
 */
#include "mp4demux/boxes/mp4_track_atom.h"

namespace mp4demux {

HRESULT CMP4TrackAtom::CreateChild(uint32_t type) {
  switch (type) {
    case FourCC("tkhd"):
      return Create(&tkhd_);
    case FourCC("edts"):
      return Create(&edts_);
    case FourCC("tref"):
      return Create(&tref_);
    case FourCC("mdia"):
      return Create(&mdia_);
    case FourCC("uuid"):
      return Create(&uuid_);
    default:
      return E_NOTIMPL;
  }
}

void CMP4TrackAtom::ListNewChildren() {
  AddChildType(FourCC("tkhd"));
  // A new track gets its edit box between the header and the media box, and only if one of these
  // two settings is non-zero.
  if (context_.Value(3) || context_.Value(4)) AddChildType(FourCC("edts"));
  AddChildType(FourCC("mdia"));
}

CMP4SampleTableAtom* CMP4TrackAtom::GetSampleTable() const {
  if (!mdia_ || !mdia_->GetMediaInformation()) return nullptr;
  return mdia_->GetMediaInformation()->GetSampleTable();
}

CMP4SampleDescriptionAtom* CMP4TrackAtom::GetSampleDescriptionAtom() const {
  const CMP4SampleTableAtom* stbl = GetSampleTable();
  return stbl ? stbl->GetSampleDescriptionAtom() : nullptr;
}

uint32_t CMP4TrackAtom::GetHandlerType() const {
  // E_FAIL cast to unsigned is 0x80004005, so a caller must compare with that value; a test for 0
  // does not find the missing box.
  if (!mdia_ || !mdia_->GetHandler()) return static_cast<uint32_t>(E_FAIL);
  return mdia_->GetHandler()->GetHandlerType();
}

uint32_t CMP4TrackAtom::GetSampleCount() const {
  const CMP4SampleTableAtom* stbl = GetSampleTable();
  if (!stbl || !stbl->GetSampleSizes()) return static_cast<uint32_t>(E_FAIL);
  return stbl->GetSampleSizes()->GetSampleCount();
}

const MP4SampleDescription* CMP4TrackAtom::GetSampleDescription(uint32_t n) const {
  const CMP4SampleDescriptionAtom* stsd = GetSampleDescriptionAtom();
  return stsd ? stsd->GetSampleDescription(n) : nullptr;
}

uint32_t CMP4TrackAtom::GetTrackID() const {
  return tkhd_ ? tkhd_->GetTrackID() : static_cast<uint32_t>(E_FAIL);
}

uint32_t CMP4TrackAtom::GetDecoderConfig(const uint8_t** data) const {
  *data = nullptr;
  const CMP4SampleDescriptionAtom* stsd = GetSampleDescriptionAtom();
  if (!stsd) return 0;
  // The first box present decides, even if it is empty: an 'esds' without decoder information
  // gives 0 bytes although another configuration may exist. The pointer returned refers to the
  // box's own vector and is good only while that vector is unchanged.
  const std::vector<uint8_t>* bytes = nullptr;
  if (stsd->GetESD()) bytes = &stsd->GetESD()->GetDecoderSpecificInfo();
  else if (stsd->GetH263Config()) bytes = &stsd->GetH263Config()->GetPayload();
  else if (stsd->GetAmrConfig()) bytes = &stsd->GetAmrConfig()->GetPayload();
  else if (stsd->GetAvcConfig()) bytes = &stsd->GetAvcConfig()->GetData();
  if (!bytes || bytes->empty()) return 0;
  *data = bytes->data();
  return static_cast<uint32_t>(bytes->size());
}

uint32_t CMP4TrackAtom::GetAverageBitrate() const {
  const CMP4SampleDescriptionAtom* stsd = GetSampleDescriptionAtom();
  if (!stsd) return 0;
  if (stsd->GetESD()) return stsd->GetESD()->GetAvgBitrate();
  return stsd->GetAmrConfig() ? 8000 : 0;
}

int32_t CMP4TrackAtom::IsSyncSample(uint64_t n) const {
  const CMP4SampleTableAtom* stbl = GetSampleTable();
  if (!stbl) return 0;
  // A sample table without a sync list means that every sample is a sync sample.
  if (!stbl->GetSyncSamples()) return 1;
  return stbl->GetSyncSamples()->IsListed(n) ? 1 : 0;
}

uint32_t CMP4TrackAtom::GetTimescale() const {
  if (!mdia_) return 0;
  const CMP4MediaHeaderAtom* mdhd = mdia_->GetMediaHeader();
  // A stored time scale of 0 becomes 1, so that it can serve as a divisor.
  return mdhd && mdhd->GetTimescale() ? mdhd->GetTimescale() : 1;
}

}  // namespace mp4demux
