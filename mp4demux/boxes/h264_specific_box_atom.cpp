/*
 * Loads the whole box payload into record_ and derives the header fields, the joined parameter
 * sets and the timing from that copy. Sequence sets go into data_ before picture sets, and
 * context_ must be set before Read because it selects both the set format and the meaning of the
 * timing value.
 */
#include "mp4demux/boxes/h264_specific_box_atom.h"

#include "spl/mpeg4sys/mpeg4_decoder_specific_info.h"

namespace mp4demux {

HRESULT CH264SpecificBoxAtom::Read(CMP4BaseStream& s) {
  record_.resize(Left());
  // Five bytes are the minimum because record_[4] is read below.
  if (FAILED(GetBytes(s, record_.data(), record_.size())) || record_.size() < 5) return E_FAIL;
  SPL_MPEG4::MPEG4DescriptorDecoderSpecificInfo::MPEG4ConfigAVCSpecific avc;
  avc.Parse(record_.data(), static_cast<uint32_t>(record_.size()));
  configurationVersion_ = record_[0];
  profile_ = record_[1];
  level_ = record_[3];
  nalLengthSizeMinusOne_ = record_[4] & 3;
  // A record that promises more parameter sets than it holds is damaged.
  if (!avc.complete) return E_FAIL;
  annexB_ = context_.Value(5) != 0;
  const auto append = [this](const std::vector<std::vector<uint8_t>>& sets) {
    for (const auto& set : sets) {
      if (annexB_) data_.insert(data_.end(), {0, 0, 0, 1});
      else data_.insert(data_.end(), {static_cast<uint8_t>(set.size() >> 8), static_cast<uint8_t>(set.size())});
      data_.insert(data_.end(), set.begin(), set.end());
    }
  };
  append(avc.allSequenceParameterSets);
  append(avc.allPictureParameterSets);
  if (!avc.allSequenceParameterSets.empty()) {
    const std::vector<uint8_t>& sps = avc.allSequenceParameterSets.front();
    ReadAvcSequenceFacts(sps.data(), static_cast<uint32_t>(sps.size()), &facts_);
  }
  if (context_.Value(1) == 0) {
    timingValue_ = facts_.timeScale;
  } else if (facts_.numUnitsInTick) {
    // Two ticks make a frame: 60000 over 1001 units gives 29970. With zero units the value stays
    // 0.
    timingValue_ = static_cast<uint32_t>(static_cast<double>(facts_.timeScale) / facts_.numUnitsInTick / 2 * 1000);
  }
  return CheckComplete();
}

}  // namespace mp4demux
