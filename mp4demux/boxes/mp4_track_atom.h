#pragma once
// 'trak': one track, and the queries through which the sample index and
// the media types learn what it is.

#include "mp4demux/boxes/mp4_container_atom.h"
#include "mp4demux/boxes/mp4_edit_atom.h"
#include "mp4demux/boxes/mp4_extended_atom.h"
#include "mp4demux/boxes/mp4_media_atom.h"
#include "mp4demux/boxes/mp4_track_header_atom.h"
#include "mp4demux/boxes/mp4_track_reference_atom.h"

namespace mp4demux {

class CMP4TrackAtom : public CMP4ContainerAtom {
 public:
  CMP4TrackAtom() : CMP4ContainerAtom(FourCC("trak")) {}
  explicit CMP4TrackAtom(const CMP4BaseAtom& header) : CMP4ContainerAtom(header) {}
  HRESULT CreateChild(uint32_t type) override;

  // Each query gives the value in the comment when a box it needs is absent.
  uint32_t GetHandlerType() const;  // E_FAIL as the value
  uint32_t GetSampleCount() const;  // E_FAIL as the value
  const MP4SampleDescription* GetSampleDescription(uint32_t n) const;  // null
  uint32_t GetTrackID() const;  // E_FAIL as the value
  // The decoder configuration bytes ('esds' information, 'd263', 'damr' or
  // the 'avcC' parameter sets, in that preference); null and 0 when none.
  uint32_t GetDecoderConfig(const uint8_t** data) const;
  // 'esds' average bitrate; 8000 for AMR ('damr' without 'esds'); 0.
  uint32_t GetAverageBitrate() const;
  // 1 for a sync sample, and for every sample without 'stss'; 0.
  int32_t IsSyncSample(uint64_t n) const;
  // 'mdhd' time scale; 1 without 'mdhd' or for a time scale of 0.
  uint32_t GetTimescale() const;

  CMP4TrackHeaderAtom* GetTrackHeader() const { return tkhd_; }
  CMP4EditAtom* GetEdit() const { return edts_; }
  CMP4TrackReferenceAtom* GetReference() const { return tref_; }
  CMP4MediaAtom* GetMedia() const { return mdia_; }
  CMP4SampleTableAtom* GetSampleTable() const;
  CMP4SampleDescriptionAtom* GetSampleDescriptionAtom() const;

 protected:
  void ListNewChildren() override;

 private:
  CMP4TrackHeaderAtom* tkhd_ = nullptr;
  CMP4EditAtom* edts_ = nullptr;
  CMP4TrackReferenceAtom* tref_ = nullptr;
  CMP4MediaAtom* mdia_ = nullptr;
  CMP4ExtendedAtom* uuid_ = nullptr;
};

}  // namespace mp4demux
