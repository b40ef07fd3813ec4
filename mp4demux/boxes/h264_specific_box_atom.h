#pragma once
// 'avcC': the AVC decoder configuration record. Every parameter set is
// kept with its full length, in start-code form (writer-context value 5)
// or with two-byte length prefixes, and the first sequence parameter set
// gives the picture rectangle, aspect and timing.

#include <vector>

#include "mp4demux/boxes/avc_sequence_facts.h"
#include "mp4demux/boxes/mp4_base_atom.h"

namespace mp4demux {

class CH264SpecificBoxAtom : public CMP4BaseAtom {
 public:
  explicit CH264SpecificBoxAtom(const CMP4BaseAtom& header) : CMP4BaseAtom(header) {}
  // E_FAIL when the record is cut short (a parameter set longer than the box).
  HRESULT Read(CMP4BaseStream& stream) override;

  uint8_t GetConfigurationVersion() const { return configurationVersion_; }
  uint8_t GetProfile() const { return profile_; }
  uint8_t GetLevel() const { return level_; }
  uint8_t GetNalLengthSizeMinusOne() const { return nalLengthSizeMinusOne_; }
  const AvcSequenceFacts& GetSequenceFacts() const { return facts_; }
  // The timing value: the time scale, or frames per second × 1000 when
  // writer-context value 1 is set.
  uint32_t GetTimingValue() const { return timingValue_; }
  // The parameter sets in the form the writer context chose.
  const std::vector<uint8_t>& GetData() const { return data_; }
  bool IsAnnexB() const { return annexB_; }

 protected:
  uint64_t PayloadSize() override { return record_.size(); }
  HRESULT WritePayload(CMP4BaseStream& s) override { return s.WriteBytes(record_.data(), record_.size()); }

 private:
  std::vector<uint8_t> record_;  // the box payload as read
  uint8_t configurationVersion_ = 0;
  uint8_t profile_ = 0;
  uint8_t level_ = 0;
  uint8_t nalLengthSizeMinusOne_ = 0;
  std::vector<uint8_t> data_;
  bool annexB_ = false;
  AvcSequenceFacts facts_;
  uint32_t timingValue_ = 0;
};

}  // namespace mp4demux
