#pragma once
// SL_PacketHeader (ISO/IEC 14496-1 10.2.2): the sync-layer header in front of
// each SL packet, laid out as the stream's SLConfigDescriptor says. It can
// only be read in that context.

#include <cstdint>

#include "spl/base_header_simple.h"
#include "spl/mpeg4sys/mpeg4_descriptor_sl_config.h"

namespace SPL_MPEG4 {

class MPEG4HdrSyncLayer : public SPL::BaseHeaderSimple {
 public:
  void Reset() override { *this = MPEG4HdrSyncLayer(); }
  // Always false: the layout comes from the SL configuration.
  bool Parse(const uint8_t* data, uint32_t size) override;
  // Reads the header at data under sl. False (truncated) when it runs past
  // the data.
  bool ParseInContext(const uint8_t* data, int32_t size, const MPEG4DescriptorSLConfig& sl);
  // The same for a header known to parse: sl within its limits and, after
  // data, LongestBits(sl) / 8 + 8 bytes or more (MPEG4SLHeaderReader's).
  void ParseWhole(const uint8_t* data, const MPEG4DescriptorSLConfig& sl);
  // Whether sl lays out fields this header can hold.
  static bool WithinLimits(const MPEG4DescriptorSLConfig& sl);
  // The most bits a header of sl can take.
  static uint32_t LongestBits(const MPEG4DescriptorSLConfig& sl);

  int32_t accessUnitStartFlag = 0;
  int32_t accessUnitEndFlag = 0;
  int32_t OCRflag = 0;
  int32_t idleFlag = 0;
  int32_t paddingFlag = 0;
  uint8_t paddingBits = 0;
  uint16_t packetSequenceNumber = 0;
  int32_t DegPrioflag = 0;
  uint16_t degradationPriority = 0;
  int64_t objectClockReference = 0;
  int32_t randomAccessPointFlag = 0;
  uint16_t AU_sequenceNumber = 0;
  int32_t decodingTimeStampFlag = 0;
  int32_t compositionTimeStampFlag = 0;
  int32_t instantBitrateFlag = 0;
  int64_t decodingTimeStamp = 0;
  int64_t compositionTimeStamp = 0;
  uint32_t accessUnitLength = 0;
  uint32_t instantBitrate = 0;
  int32_t headerLength = 0;  // bytes: the header's bits rounded up

 private:
  // The fields in their order, from a bit reader (Flag, Read, Read64).
  template <class Reader>
  void ReadFields(Reader& r, const MPEG4DescriptorSLConfig& sl);
};

}  // namespace SPL_MPEG4
