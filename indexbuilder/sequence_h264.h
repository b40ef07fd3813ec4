#pragma once
// Builder of H.264 video. A picture starts at the first slice of a frame or
// of a field pair (the slice tracker tells); the units before it since the
// last picture (delimiter, parameter sets, SEI) open it, so its entry
// points there; a delimiter always opens one, so units of pictures that
// were not read (no parameter sets yet) never lend their offset. An I slice or an IDR picture closes the group. Pictures are
// numbered by picture order count, so B pyramids and the leading pictures
// of an open GOP land in display order.
//
// Durations: the frame period of the sequence parameter set (VUI timing, or
// a default by picture height), stretched by the pic_struct of a picture
// timing SEI (1.5 for three fields, 2 for frame doubling, 3 for tripling).

#include <array>
#include <memory>
#include <vector>

#include "indexbuilder/gop_base.h"
#include "indexbuilder/release_stamps.h"
#include "indexbuilder/sequence_base.h"
#include "spl/h264/h264_parameter_sets.h"
#include "spl/h264/h264_state_slices.h"

namespace SPL_H264 {
class H264StreamDescriptor;
}

class CSequenceH264 : public CSequenceBase {
 public:
  CSequenceH264(const SPL::StreamID& id, const SPL_H264::H264StreamDescriptor* probe);

  void ResetState() override;
  int64_t GetAccessUnitCount() const override { return accessUnits_; }
  HRESULT WriteIndex(CIndexFile& file) override;
  bool IsVideo() const override { return true; }

  void OnH264Sps(int64_t offset, const SPL_H264::H264HdrSeqParSet& sps) override;
  // A set read from the same bytes as a stored one is that set, so it is
  // not copied again.
  void OnH264SpsUnit(int64_t offset, const SPL_H264::H264HdrSeqParSet& sps, const uint8_t* data,
                     uint32_t size) override;
  void OnH264Pps(int64_t offset, const SPL_H264::H264HdrPictParSet& pps) override;
  void OnH264Sei(int64_t offset, const SPL_H264::H264HdrSEI& sei) override;
  void OnH264AccessUnitDelimiter(int64_t offset, const SPL_H264::H264HdrAccessUD& header) override;
  void OnH264Slice(int64_t offset, const SPL_H264::H264HdrSlice& slice, int64_t time) override;

  // The exact frame period an SPS gives; timing that yields no usable
  // period (under one 100 ns unit, or beyond 32 bits of them) falls back to
  // the default by picture height.
  static SPL::PicturePeriod FramePeriodOf(const SPL_H264::H264HdrSeqParSet& sps);
  // A period stretched by pic_struct 0 to 8 (others leave it as it is).
  static SPL::PicturePeriod StretchedPeriod(const SPL::PicturePeriod& period, uint32_t picStruct);

 private:
  void KeepPendingOffset(int64_t offset) {
    if (pendingOffset_ == kMissingOffset) pendingOffset_ = offset;
  }
  // A new group starts: the one before waits for the decoding stamps of
  // the packets that let out the pictures the decoder still holds.
  void CloseGop();
  // Stamps, times and emits the group, let out by the packets of releasing_.
  void FlushGop(GOPBase& gop);
  // The SPS a slice naming this PPS is read with, when both sets are stored
  // and valid (else null). The lookup is kept for the next slice: a
  // picture's slices, and mostly a stream's, name one PPS, and only a stored
  // set can change the answer.
  const SPL_H264::H264HdrSeqParSet* SeqParSetOfSlice(uint32_t ppsId);
  void ForgetSliceSets() {
    sliceSetsPpsId_ = kNoPpsId;
    sliceSps_ = nullptr;
  }

  std::unique_ptr<GOPBase> gop_ = std::make_unique<GOPBase>();
  // The group before gop_ while its last pictures are held back, and the
  // decoding stamps of gop_'s packets read since (kMissingTime for none).
  std::unique_ptr<GOPBase> closing_ = std::make_unique<GOPBase>();
  std::vector<int64_t> releasing_;
  ReleaseStamps releases_;
  int64_t pendingOffset_ = kMissingOffset;
  SPL::PicturePeriod defaultDuration_ = kDefaultPictureDuration;
  // The pic_struct a picture timing SEI gave the next picture, or -1.
  int32_t nextPicStruct_ = -1;
  // The picture number of the group's first picture.
  int64_t gopOrigin_ = 0;
  SPL_H264::H264ParameterSets sets_;
  // The SPS id each stored valid PPS names, by PPS id (kNoSpsId while none
  // is stored): all of a PPS the builder reads, so a PPS is not copied.
  static constexpr uint32_t kNoSpsId = ~uint32_t{0};
  std::array<uint32_t, SPL_H264::H264ParameterSets::kMaxPictParSets> spsIdOfPps_;
  static constexpr uint32_t kNoPpsId = ~uint32_t{0};
  uint32_t sliceSetsPpsId_ = kNoPpsId;
  const SPL_H264::H264HdrSeqParSet* sliceSps_ = nullptr;
  SPL_H264::H264StateSlices slices_;
};
