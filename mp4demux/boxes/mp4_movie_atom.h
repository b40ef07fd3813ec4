#pragma once
// 'moov': the movie header, the object descriptor and the tracks. It owns
// the whole tree read from it.

#include <list>

#include "mp4demux/boxes/mp4_container_atom.h"
#include "mp4demux/boxes/mp4_extended_atom.h"
#include "mp4demux/boxes/mp4_movie_header_atom.h"
#include "mp4demux/boxes/mp4_object_descriptor_atom.h"
#include "mp4demux/boxes/mp4_track_atom.h"

namespace mp4demux {

class CMP4MovieAtom : public CMP4ContainerAtom {
 public:
  // Made from a header only: a movie is always read.
  explicit CMP4MovieAtom(const CMP4BaseAtom& header) : CMP4ContainerAtom(header) {}
  HRESULT CreateChild(uint32_t type) override;

  // The first track in file order (and the iterator set to it); null
  // without tracks.
  CMP4TrackAtom* GetFirstTrack();
  // The track after the iterator; null after the last one, and the call
  // after that starts again with the first.
  CMP4TrackAtom* GetNextTrack();
  CMP4TrackAtom* FindTrackByHandler(uint32_t handlerType) const;
  // The track with this ID; with create set a new track is made for an ID
  // no track has.
  CMP4TrackAtom* GetTrack(uint32_t trackID, bool create = false);
  const std::list<CMP4TrackAtom*>& GetTracks() const { return tracks_; }

  CMP4MovieHeaderAtom* GetMovieHeader() const { return mvhd_; }
  CMP4ObjectDescriptorAtom* GetObjectDescriptor() const { return iods_; }

 protected:
  void ListNewChildren() override;

 private:
  CMP4MovieHeaderAtom* mvhd_ = nullptr;
  CMP4ObjectDescriptorAtom* iods_ = nullptr;
  CMP4ExtendedAtom* uuid_ = nullptr;
  std::list<CMP4TrackAtom*> tracks_;
  std::list<CMP4TrackAtom*>::iterator trackIterator_ = tracks_.end();
};

}  // namespace mp4demux
