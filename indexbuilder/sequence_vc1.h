#pragma once
// Builder of VC-1 advanced-profile video. Pictures come typed from their
// picture layer (a field pair as one picture, by its first field). An
// anchor (I, P, skipped) is coded before the B and BI pictures shown ahead
// of it, so an anchor and the B pictures after it are numbered together
// when the next anchor (or the end) arrives: the B pictures first, the
// anchor after them. Each I picture starts a group. Every picture lasts the
// frame period of the sequence layer.

#include <vector>

#include "indexbuilder/gop_base.h"
#include "indexbuilder/picture_vc1.h"
#include "indexbuilder/sequence_base.h"
#include "spl/vc1/vc1_hdr_sequence_layer.h"

namespace SPL_VC1 {
class VC1StreamDescriptor;
}

class CSequenceVC1 : public CSequenceBase {
 public:
  CSequenceVC1(const SPL::StreamID& id, const SPL_VC1::VC1StreamDescriptor* probe);

  void ResetState() override;
  int64_t GetAccessUnitCount() const override { return accessUnits_; }
  HRESULT WriteIndex(CIndexFile& file) override;
  bool IsVideo() const override { return true; }

  void OnVc1EntryPoint(int64_t offset, const SPL_VC1::VC1HdrEntryPoint& header) override;
  void OnVc1Picture(int64_t offset, const SPL_VC1::VC1HdrPictureLayer& picture) override;
  void OnVc1Sequence(int64_t offset, const SPL_VC1::VC1HdrSequenceLayer& layer) override;

  // The exact frame period of a sequence layer; one of no whole 100 ns
  // unit or beyond 32 bits of them gives the default.
  static SPL::PicturePeriod FramePeriodOf(const SPL_VC1::VC1HdrSequenceLayer& layer);

 private:
  void KeepPendingOffset(int64_t offset) {
    if (pendingOffset_ == kMissingOffset) pendingOffset_ = offset;
  }
  struct Coded {
    SPL_VC1::E_VC1PictureType type;
    int64_t offset;
    SPL::PicturePeriod duration;
  };
  // Numbers the pictures since the last anchor and adds them to the group
  // in coding order.
  void ReleaseRun();
  void FlushGop();

  GOPBase gop_;
  SPL::PicturePeriod framePeriod_;
  int64_t pendingOffset_ = kMissingOffset;
  int32_t counter_ = 0;
  // The last anchor and the B pictures coded after it, not yet numbered.
  std::vector<Coded> run_;
};
