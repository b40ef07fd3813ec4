#include "indexbuilder/sequence_h264.h"

#include <limits>

#include "indexbuilder/picture_h264.h"
#include "spl/h264/h264_hdr_sei.h"
#include "spl/h264/h264_nal_header.h"
#include "spl/h264/h264_stream_descriptor.h"

CSequenceH264::CSequenceH264(const SPL::StreamID& id, const SPL_H264::H264StreamDescriptor* probe)
    : CSequenceBase(id) {
  header_.typeCode = {0, 0, 0, 0};
  spsIdOfPps_.fill(kNoSpsId);
  // The parser was primed with the probe's sets, so the slices it reads
  // before the first set of the indexing pass name these, and are timed by
  // them.
  if (!probe) return;
  sets_ = probe->GetParameterSets();
  for (uint32_t id = 0; id < spsIdOfPps_.size(); ++id)
    if (const SPL_H264::H264HdrPictParSet* pps = sets_.GetPictParSet(id)) spsIdOfPps_[id] = pps->seq_parameter_set_id;
  if (probe->GetSeqParSet().IsValid()) defaultDuration_ = FramePeriodOf(probe->GetSeqParSet());
}

SPL::PicturePeriod CSequenceH264::FramePeriodOf(const SPL_H264::H264HdrSeqParSet& sps) {
  const SPL::PicturePeriod period = SPL::H264PicturePeriod(sps);
  if (period.Whole() > 0 && period.Whole() <= std::numeric_limits<int32_t>::max()) return period;
  SPL_H264::H264HdrSeqParSet untimed = sps;
  untimed.vui.timing_info_present_flag = 0;
  return SPL::PicturePeriod(untimed.GetFrameDuration());
}

SPL::PicturePeriod CSequenceH264::StretchedPeriod(const SPL::PicturePeriod& period, uint32_t picStruct) {
  // Half periods per pic_struct: frames and single fields 1, three fields
  // 1.5, frame doubling 2, frame tripling 3.
  constexpr int64_t kHalves[] = {2, 2, 2, 2, 2, 3, 3, 4, 6};
  if (picStruct >= std::size(kHalves)) return period;
  return period.Scaled(kHalves[picStruct], 2);
}

void CSequenceH264::ResetState() {
  CSequenceBase::ResetState();
  gop_->Clear();
  closing_->Clear();
  releasing_.clear();
  slices_.Reset();
  releases_.Reset();
  pendingOffset_ = kMissingOffset;
  nextPicStruct_ = -1;
}

void CSequenceH264::OnH264Sps(int64_t offset, const SPL_H264::H264HdrSeqParSet& sps) {
  OnH264SpsUnit(offset, sps, nullptr, 0);
}

namespace {

struct UnitBytes {
  const uint8_t* nal = nullptr;
  uint32_t size = 0;
};

// The unit in data that a set with this start code length was read from:
// up to the next start code, or to the end of the data (the parser reads a
// unit it sees no end of only when the input ends there). None when data
// does not start the way the set says.
UnitBytes UnitOf(uint8_t startCodeLength, const uint8_t* data, uint32_t size) {
  if (!data || size <= startCodeLength || SPL_H264::StartCodeLength(data, size) != startCodeLength) return {};
  const uint8_t* nal = data + startCodeLength;
  const uint32_t left = size - startCodeLength;
  if (startCodeLength == 0) return {nal, left};
  return {nal, SPL_H264::NalUnitSize(nal, left)};
}

}  // namespace

void CSequenceH264::OnH264SpsUnit(int64_t offset, const SPL_H264::H264HdrSeqParSet& sps, const uint8_t* data,
                                  uint32_t size) {
  if (!indexing_) return;
  KeepPendingOffset(offset);
  ForgetSliceSets();
  if (!sps.IsValid()) return;
  // A set is read from its bytes alone, so the same bytes behind a start
  // code as long give the stored set.
  const UnitBytes unit = UnitOf(sps.start_code_length, data, size);
  const SPL_H264::H264HdrSeqParSet* stored = sets_.StoreRepeat(unit.nal, unit.size, sps.start_code_length);
  if (!stored) stored = sets_.Store(sps, unit.nal, unit.size);
  if (!stored) return;
  defaultDuration_ = FramePeriodOf(*stored);
  if (stored->vui_parameters_present_flag && stored->vui.bitstream_restriction_flag)
    releases_.HoldAtLeast(stored->vui.num_reorder_frames);
}

void CSequenceH264::OnH264Pps(int64_t offset, const SPL_H264::H264HdrPictParSet& pps) {
  if (!indexing_) return;
  KeepPendingOffset(offset);
  ForgetSliceSets();
  // As a store would: a set that is not valid leaves the one stored.
  if (pps.IsValid() && pps.pic_parameter_set_id < spsIdOfPps_.size())
    spsIdOfPps_[pps.pic_parameter_set_id] = pps.seq_parameter_set_id;
}

void CSequenceH264::OnH264Sei(int64_t offset, const SPL_H264::H264HdrSEI& sei) {
  if (!indexing_) return;
  if (sei.HasPayloadType(SPL_H264::SeiPicTiming) && sei.pic_timing.present)
    nextPicStruct_ = static_cast<int32_t>(sei.pic_timing.pic_struct);
  KeepPendingOffset(offset);
}

void CSequenceH264::OnH264AccessUnitDelimiter(int64_t offset, const SPL_H264::H264HdrAccessUD&) {
  if (!indexing_) return;
  // A delimiter opens an access unit: what came since the last picture
  // belongs to units whose slices could not be read (a stream cut before
  // its first parameter sets), never to the picture that follows.
  pendingOffset_ = offset;
  nextPicStruct_ = -1;
}

void CSequenceH264::OnH264Slice(int64_t offset, const SPL_H264::H264HdrSlice& slice, int64_t time) {
  if (!indexing_ || !slice.IsValid()) return;
  const SPL_H264::H264HdrSeqParSet* sps = SeqParSetOfSlice(slice.pic_parameter_set_id);
  if (!sps) return;
  slices_.AddSlice(slice, *sps);
  if (!slices_.IsNewPicture()) {
    // A further slice or the second field: what came before it belongs to
    // this picture, not to the next.
    pendingOffset_ = kMissingOffset;
    nextPicStruct_ = -1;
    return;
  }
  accessUnits_.fetch_add(1, std::memory_order_relaxed);
  if (slice.IsIntra() || slice.IsIdr()) CloseGop();
  if (gop_->IsEmpty()) gopOrigin_ = slices_.GetPictureNumber();
  auto picture = gop_->NewPicture<PictureH264>(slice, GroupNumber(slices_.GetPictureNumber(), gopOrigin_));
  picture->presentationTime = time;
  picture->decodeTime = time != kMissingTime ? TakenDecodeTime() : kMissingTime;
  picture->offset = pendingOffset_ != kMissingOffset ? pendingOffset_ : offset;
  pendingOffset_ = kMissingOffset;
  picture->duration =
      nextPicStruct_ >= 0 ? StretchedPeriod(defaultDuration_, static_cast<uint32_t>(nextPicStruct_)) : defaultDuration_;
  nextPicStruct_ = -1;
  const int64_t decodeTime = picture->decodeTime;
  gop_->AddPicture(std::move(picture));
  if (!closing_->IsEmpty()) {
    releasing_.push_back(releasing_.empty() ? TakenDecodeTime() : decodeTime);
    if (releasing_.size() >= releases_.HeldAtEnd(*closing_)) FlushGop(*closing_);
  }
}

const SPL_H264::H264HdrSeqParSet* CSequenceH264::SeqParSetOfSlice(uint32_t ppsId) {
  if (ppsId == sliceSetsPpsId_) return sliceSps_;
  // Only valid sets are found.
  sliceSps_ = ppsId < spsIdOfPps_.size() ? sets_.GetSeqParSet(spsIdOfPps_[ppsId]) : nullptr;
  sliceSetsPpsId_ = ppsId;
  return sliceSps_;
}

void CSequenceH264::CloseGop() {
  FlushGop(*closing_);
  if (gop_->IsEmpty()) return;
  std::swap(gop_, closing_);
}

void CSequenceH264::FlushGop(GOPBase& gop) {
  if (gop.IsEmpty()) return;
  releases_.Stamp(gop, releasing_);
  releasing_.clear();
  TimeAndEmitGop(gop, [](const PictureBase& picture, int32_t* type) {
    const auto& h264 = static_cast<const PictureH264&>(picture);
    return PictureH264::EntryTypeOf(h264.nal_unit_type, h264.slice_type, type);
  });
}

HRESULT CSequenceH264::WriteIndex(CIndexFile& file) {
  FlushGop(*closing_);
  FlushGop(*gop_);
  return WriteEntries(file);
}
