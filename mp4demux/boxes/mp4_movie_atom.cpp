#include "mp4demux/boxes/mp4_movie_atom.h"

namespace mp4demux {

HRESULT CMP4MovieAtom::CreateChild(uint32_t type) {
  switch (type) {
    case FourCC("mvhd"):
      return Create(&mvhd_);
    case FourCC("iods"):
      return Create(&iods_);
    case FourCC("uuid"):
      return Create(&uuid_);
    case FourCC("trak"): {
      CMP4TrackAtom* track = nullptr;
      if (FAILED(Create<CMP4TrackAtom>(nullptr, &track))) return E_FAIL;
      tracks_.push_back(track);
      if (tracks_.size() == 1) trackIterator_ = tracks_.begin();
      return S_OK;
    }
    default:
      return E_NOTIMPL;
  }
}

void CMP4MovieAtom::ListNewChildren() { AddChildType(FourCC("mvhd")); }

CMP4TrackAtom* CMP4MovieAtom::GetFirstTrack() {
  trackIterator_ = tracks_.begin();
  return trackIterator_ == tracks_.end() ? nullptr : *trackIterator_;
}

CMP4TrackAtom* CMP4MovieAtom::GetNextTrack() {
  if (trackIterator_ == tracks_.end()) return GetFirstTrack();
  ++trackIterator_;
  return trackIterator_ == tracks_.end() ? nullptr : *trackIterator_;
}

CMP4TrackAtom* CMP4MovieAtom::FindTrackByHandler(uint32_t handlerType) const {
  for (CMP4TrackAtom* track : tracks_)
    if (track->GetMedia() && track->GetMedia()->GetHandler() && track->GetHandlerType() == handlerType) return track;
  return nullptr;
}

CMP4TrackAtom* CMP4MovieAtom::GetTrack(uint32_t trackID, bool create) {
  for (CMP4TrackAtom* track : tracks_)
    if (track->GetTrackHeader() && track->GetTrackID() == trackID) return track;
  if (!create || !mvhd_) return nullptr;
  const CMP4BaseAtom* header = currentHeader_;
  currentHeader_ = nullptr;
  const HRESULT hr = CreateChild(FourCC("trak"));
  currentHeader_ = header;
  if (FAILED(hr)) return nullptr;
  CMP4TrackAtom* track = tracks_.back();
  if (track->GetTrackHeader()) track->GetTrackHeader()->SetTrackID(trackID);
  if (iods_) iods_->AddTrackID(trackID);
  if (mvhd_->GetNextTrackID() < trackID) mvhd_->SetNextTrackID(trackID + 2);
  return track;
}

}  // namespace mp4demux
