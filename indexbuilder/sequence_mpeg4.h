#pragma once
// Builder of MPEG-4 Part 2 video. An I-VOP closes the group; a VOP header
// that cannot be read (or a sprite VOP where the layer has no sprites) is
// damage, passed over and counted. A VOP's display time is its
// vop_time_increment in seconds of the layer's resolution, counted on
// across the increment's wrap at each second: an increment more than half a
// second from the previous one has crossed a second boundary (forwards, or
// backwards for a B-VOP shown before the anchor coded ahead of it). A
// sprite VOP of a layer with sprites is an entry typed "0"; a placeholder
// (a not-coded VOP that repeats its reference's time) is no picture, a
// not-coded VOP with a time of its own is one. In a multiplex the pictures
// are timed by the stamps, as FFmpeg times them (see VopStamps). A layer with resolution 0 (forbidden) leaves
// the one in force. A B-VOP before the stream's second reference (right
// after the first I-VOP of a cut capture) has no past reference and no
// decoder shows it: it is no entry and takes no number. A B-VOP of an interlaced layer that
// the decoder leaves out for its field distances
// (spl/mpeg4/mpeg4_field_b_vops.h) is no picture either.

#include "indexbuilder/gop_base.h"
#include "indexbuilder/sequence_base.h"
#include "indexbuilder/vop_stamps.h"
#include "spl/mpeg4/mpeg4_field_b_vops.h"
#include "spl/mpeg4/mpeg4_vop_placeholders.h"
#include "spl/unshown_leading_b.h"

namespace SPL_MPEG4 {
class MPEG4StreamDescriptor;
}

class CSequenceMPEG4 : public CSequenceBase {
 public:
  static constexpr int32_t kDefaultResolution = 100;

  CSequenceMPEG4(const SPL::StreamID& id, const SPL_MPEG4::MPEG4StreamDescriptor* probe);

  void ResetState() override;
  int64_t GetAccessUnitCount() const override { return accessUnits_; }
  HRESULT WriteIndex(CIndexFile& file) override;
  bool IsVideo() const override { return true; }

  void OnMpeg4OtherUnit(int64_t offset) override;
  void OnMpeg4Vol(int64_t offset, const SPL_MPEG4::MPEG4HdrVidObjLayer& vol) override;
  void OnMpeg4Vop(int64_t offset, const SPL_MPEG4::MPEG4HdrVidObjPlane& vop, int64_t time) override;
  // Emits the last group.
  void FlushLastGroup();

 private:
  void KeepPendingOffset(int64_t offset) {
    if (pendingOffset_ == kMissingOffset) pendingOffset_ = offset;
  }
  // The increment counted on across its wraps, in ticks of the layer's
  // resolution.
  int64_t TicksOf(int64_t increment);
  // Whether the decoder shows the VOP at `ticks` by the field distances of
  // an interlaced layer; takes every readable VOP header in stream order.
  bool ShownByFieldTimes(const SPL_MPEG4::MPEG4HdrVidObjPlane& vop, int64_t ticks);
  // nextDecodeTime: the decoding stamp of the picture after the group.
  void EmitGroup(int64_t nextDecodeTime);

  GOPBase gop_;
  int32_t resolution_ = kDefaultResolution;
  int64_t pendingOffset_ = kMissingOffset;
  bool haveIncrement_ = false;
  int64_t lastIncrement_ = 0;
  // Ticks added to the increment for the seconds it wrapped over.
  int64_t wrap_ = 0;
  int64_t gopOrigin_ = 0;
  // The layer in force codes sprite (or global motion) VOPs.
  bool sprites_ = false;
  SPL_MPEG4::VopPlaceholders placeholders_;
  SPL::UnshownLeadingB unshown_{SPL::UnshownLeadingB::Decoder::Mpeg4};
  // A multiplex's stamps, as FFmpeg times the pictures by them.
  VopStamps vopStamps_;
  SPL_MPEG4::FieldBVops fieldBVops_;
};
