#pragma once
// 'mvhd': the movie's time scale, duration and next track ID.

#include "mp4demux/boxes/mp4_base_atom.h"
#include "mp4demux/boxes/mp4_time_fields.h"

namespace mp4demux {

class CMP4MovieHeaderAtom : public CMP4FullAtom {
 public:
  CMP4MovieHeaderAtom();
  explicit CMP4MovieHeaderAtom(const CMP4BaseAtom& header) : CMP4FullAtom(header) {}
  HRESULT Read(CMP4BaseStream& stream) override;

  uint32_t GetTimescale() const { return timescale_; }
  uint64_t GetDuration() const { return times_.Duration(version_); }
  uint32_t GetNextTrackID() const { return nextTrackID_; }
  void SetNextTrackID(uint32_t id) { nextTrackID_ = id; }
  float GetRate() const { return rate_; }
  float GetVolume() const { return volume_; }

 protected:
  uint64_t PayloadSize() override { return 4 + (version_ ? 108 : 96); }
  HRESULT WritePayload(CMP4BaseStream& s) override;

 private:
  MP4TimeFields times_;
  uint32_t timescale_ = 0;
  float rate_ = 0;
  float volume_ = 0;
  uint32_t matrix_[9] = {};
  uint32_t preDefined_[6] = {};
  uint32_t nextTrackID_ = 0;
};

}  // namespace mp4demux
