#pragma once
// Times of the MPEG-4 Part 2 pictures of a multiplex as FFmpeg gives them.
// Its demultiplexer fills in a packet's missing stamps: a reference VOP's
// decoding stamp from the presentation stamp of the reference before it,
// or else the running decoding stamp (the last one plus the packet's
// duration, which only layers of low rates have); a B-VOP's presentation
// stamp from the running one where packets have a duration. Its decoder
// shows a VOP at its presentation stamp, one without at the decoding
// stamp of the packet that lets it out (see ReleaseStamps). A picture so
// timed is put at its stamp's time; one FFmpeg leaves untimed, or lets out
// at the time of a picture shown before it, is counted on the layer's
// clock from the timed picture shown before it.

#include <cstdint>
#include <optional>

#include "indexbuilder/gop_base.h"
#include "indexbuilder/release_stamps.h"

namespace SPL_MPEG4 {
class MPEG4HdrVidObjLayer;
}

class VopStamps {
 public:
  // The layer in force: whether it codes B-VOPs, and its packets' duration.
  void Layer(const SPL_MPEG4::MPEG4HdrVidObjLayer& vol);
  // Fills in the stamps of the picture just read (in coding order); the
  // decoding stamp filled in for it is returned.
  int64_t Fill(PictureBase& picture, bool bVop);
  // Times the group's pictures (their display times on the layer's clock)
  // before it is emitted; nextDecodeTime: the filled decoding stamp of the
  // picture that follows it (kMissingTime at the end).
  void Time(GOPBase& gop, int64_t nextDecodeTime);
  void Reset();

 private:
  ReleaseStamps releases_;
  int64_t packetDuration_ = 0;
  std::optional<int64_t> referenceStamp_;
  std::optional<int64_t> running_;
  // Stamp time less clock time at the picture the times are counted from,
  // and the display shift of the last timed picture.
  std::optional<int64_t> origin_;
  std::optional<int64_t> shift_;
  // The display time of the picture shown last.
  std::optional<int64_t> lastShown_;
};
