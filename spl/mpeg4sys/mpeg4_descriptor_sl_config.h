#pragma once
// SLConfigDescriptor (ISO/IEC 14496-1 10.2.3): how the SL packet headers of
// an elementary stream are laid out.

#include <cstdint>

namespace SPL_MPEG4 {

class MPEG4DescriptorSLConfig {
 public:
  // Widest field each length may give: the SL packet header stores its
  // fields in these widths, so a configuration asking for more is refused.
  static constexpr uint8_t kMaxTimeStampLength = 64;
  static constexpr uint8_t kMaxOCRLength = 64;
  static constexpr uint8_t kMaxAULength = 32;
  static constexpr uint8_t kMaxInstantBitrateLength = 32;
  static constexpr uint8_t kMaxSeqNumLength = 16;

  virtual ~MPEG4DescriptorSLConfig() = default;
  virtual void Reset() { *this = MPEG4DescriptorSLConfig(); }
  virtual bool IsParsed() const { return parsed; }

  // The descriptor at data (tag 0x06). used: its whole length (size byte +
  // 2, cut to size). False without the tag and predefined, when a field
  // runs past the descriptor, or when a length exceeds its limit above.
  bool Parse(const uint8_t* data, int32_t size, int32_t* used);

  uint8_t predefined = 0;
  int32_t useAccessUnitStartFlag = 0;
  int32_t useAccessUnitEndFlag = 0;
  int32_t useRandomAccessPointFlag = 0;
  int32_t hasRandomAccessUnitsOnlyFlag = 0;
  int32_t usePaddingFlag = 0;
  int32_t useTimeStampsFlag = 0;
  int32_t useIdleFlag = 0;
  int32_t durationFlag = 0;
  uint32_t timeStampResolution = 0;
  uint32_t OCRResolution = 0;
  uint8_t timeStampLength = 0;
  uint8_t OCRLength = 0;
  uint8_t AU_Length = 0;
  uint8_t instantBitrateLength = 0;
  uint8_t degradationPriorityLength = 0;
  uint8_t AU_seqNumLength = 0;
  uint8_t packetSeqNumLength = 0;
  uint32_t timeScale = 0;
  uint16_t accessUnitDuration = 0;
  uint16_t compositionUnitDuration = 0;
  int64_t startDecodingTimeStamp = 0;
  int64_t startCompositionTimeStamp = 0;
  bool parsed = false;
};

}  // namespace SPL_MPEG4
