/*
 * Holds the track header's fields, with version_ deciding which width of the times is used, both
 * for the duration returned and for the bytes written.
 */
#pragma once
// 'tkhd': the track's ID, duration, layer, volume and presentation size.

#include "mp4demux/boxes/mp4_base_atom.h"
#include "mp4demux/boxes/mp4_time_fields.h"

namespace mp4demux {

class CMP4TrackHeaderAtom : public CMP4FullAtom {
 public:
  CMP4TrackHeaderAtom();
  explicit CMP4TrackHeaderAtom(const CMP4BaseAtom& header) : CMP4FullAtom(header) {}
  HRESULT Read(CMP4BaseStream& stream) override;

  uint32_t GetTrackID() const { return trackID_; }
  void SetTrackID(uint32_t id) { trackID_ = id; }
  uint64_t GetDuration() const { return times_.Duration(version_); }
  int16_t GetLayer() const { return layer_; }
  int16_t GetAlternateGroup() const { return alternateGroup_; }
  float GetVolume() const { return volume_; }
  // The raw 16.16 values.
  uint32_t GetWidth() const { return width_; }
  uint32_t GetHeight() const { return height_; }

 protected:
  // The three times take 4 bytes more each in version 1, hence 92 against 80; the leading 4 are
  // version and flags. The sum must match what WritePayload writes.
  uint64_t PayloadSize() override { return 4 + (version_ ? 92 : 80); }
  HRESULT WritePayload(CMP4BaseStream& s) override;

 private:
  MP4TimeFields times_;
  uint32_t trackID_ = 0;
  int16_t layer_ = 0;
  int16_t alternateGroup_ = 0;
  float volume_ = 0;
  uint32_t matrix_[9] = {};
  uint32_t width_ = 0;
  uint32_t height_ = 0;
};

}  // namespace mp4demux
