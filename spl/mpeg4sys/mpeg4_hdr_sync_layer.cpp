#include "spl/mpeg4sys/mpeg4_hdr_sync_layer.h"

#include "spl/bitstream_reader.h"
#include "spl/mpeg4sys/mpeg4_bits.h"

namespace SPL_MPEG4 {

bool MPEG4HdrSyncLayer::Parse(const uint8_t* data, uint32_t size) {
  (void)data, (void)size;
  Reset();
  return false;
}

bool MPEG4HdrSyncLayer::ParseInContext(const uint8_t* data, int32_t size, const MPEG4DescriptorSLConfig& sl) {
  Reset();
  if (!data || size < 0) return false;
  // A configuration that was not read within its limits lays out nothing
  // this header can hold.
  if (sl.timeStampLength > sl.kMaxTimeStampLength || sl.OCRLength > sl.kMaxOCRLength ||
      sl.AU_Length > sl.kMaxAULength || sl.instantBitrateLength > sl.kMaxInstantBitrateLength ||
      sl.AU_seqNumLength > sl.kMaxSeqNumLength || sl.packetSeqNumLength > sl.kMaxSeqNumLength)
    return false;
  SPL::BitstreamReader r(data, static_cast<uint32_t>(size));
  if (sl.useAccessUnitStartFlag) accessUnitStartFlag = r.ReadBits(1);
  if (sl.useAccessUnitEndFlag) accessUnitEndFlag = r.ReadBits(1);
  if (sl.OCRLength > 0) OCRflag = r.ReadBits(1);
  if (sl.useIdleFlag) idleFlag = r.ReadBits(1);
  if (sl.usePaddingFlag) paddingFlag = r.ReadBits(1);
  if (paddingFlag) paddingBits = static_cast<uint8_t>(r.ReadBits(3));
  if (!idleFlag && (!paddingFlag || paddingBits != 0)) {
    if (sl.packetSeqNumLength > 0) packetSequenceNumber = static_cast<uint16_t>(r.ReadBits(sl.packetSeqNumLength));
    if (sl.degradationPriorityLength > 0) {
      DegPrioflag = r.ReadBits(1);
      if (DegPrioflag) degradationPriority = static_cast<uint16_t>(r.ReadBits(sl.degradationPriorityLength));
    }
    if (OCRflag) objectClockReference = static_cast<int64_t>(ReadBits64(r, sl.OCRLength));
    if (accessUnitStartFlag) {
      if (sl.useRandomAccessPointFlag) randomAccessPointFlag = r.ReadBits(1);
      if (sl.AU_seqNumLength > 0) AU_sequenceNumber = static_cast<uint16_t>(r.ReadBits(sl.AU_seqNumLength));
      if (sl.useTimeStampsFlag) {
        decodingTimeStampFlag = r.ReadBits(1);
        compositionTimeStampFlag = r.ReadBits(1);
      }
      if (sl.instantBitrateLength > 0) instantBitrateFlag = r.ReadBits(1);
      if (decodingTimeStampFlag) decodingTimeStamp = static_cast<int64_t>(ReadBits64(r, sl.timeStampLength));
      if (compositionTimeStampFlag) compositionTimeStamp = static_cast<int64_t>(ReadBits64(r, sl.timeStampLength));
      if (sl.AU_Length > 0) accessUnitLength = r.ReadBits(sl.AU_Length);
      if (instantBitrateFlag) instantBitrate = r.ReadBits(sl.instantBitrateLength);
    }
  }
  if (r.Overrun()) {
    truncated_ = true;
    return false;
  }
  headerLength = static_cast<int32_t>((r.GetBitPosition() + 7) / 8);
  valid_ = true;
  return true;
}

}  // namespace SPL_MPEG4
