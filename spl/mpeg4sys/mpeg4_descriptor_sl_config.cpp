/*
 * Reads an SL configuration, which either spells out its fields or names a predefined set that
 * fills them in. Both ways then meet in the same checks and the same optional tail, whose layout
 * depends on the flags and lengths set before. A descriptor that fails may leave fields filled in,
 * so parsed has to be consulted.
 */
#include "spl/mpeg4sys/mpeg4_descriptor_sl_config.h"

#include "spl/bitstream_reader.h"
#include "spl/mpeg4sys/mpeg4_bits.h"
#include "spl/mpeg4sys/mpeg4_descriptor_parser.h"

namespace SPL_MPEG4 {

bool MPEG4DescriptorSLConfig::Parse(const uint8_t* data, int32_t size, int32_t* used) {
  Reset();
  // Three bytes make a descriptor with a predefined configuration (06 01 02
  // in MP4 files).
  if (!data || size < 3 || data[0] != MPEG4Tag_SLConfig) return false;
  const int32_t length = DescriptorLength(data, size);
  *used = length;
  if (length < 3) return false;
  SPL::BitstreamReader r(data + 2, static_cast<uint32_t>(length - 2));
  predefined = static_cast<uint8_t>(r.ReadBits(8));
  switch (predefined) {
    // The fields of this case take 120 bits, 15 bytes with the two skipped bits, so the tail
    // starts on a byte boundary.
    case 0:
      useAccessUnitStartFlag = r.ReadBits(1);
      useAccessUnitEndFlag = r.ReadBits(1);
      useRandomAccessPointFlag = r.ReadBits(1);
      hasRandomAccessUnitsOnlyFlag = r.ReadBits(1);
      usePaddingFlag = r.ReadBits(1);
      useTimeStampsFlag = r.ReadBits(1);
      useIdleFlag = r.ReadBits(1);
      durationFlag = r.ReadBits(1);
      timeStampResolution = r.ReadBits(32);
      OCRResolution = r.ReadBits(32);
      timeStampLength = static_cast<uint8_t>(r.ReadBits(8));
      OCRLength = static_cast<uint8_t>(r.ReadBits(8));
      AU_Length = static_cast<uint8_t>(r.ReadBits(8));
      instantBitrateLength = static_cast<uint8_t>(r.ReadBits(8));
      degradationPriorityLength = static_cast<uint8_t>(r.ReadBits(4));
      AU_seqNumLength = static_cast<uint8_t>(r.ReadBits(5));
      packetSeqNumLength = static_cast<uint8_t>(r.ReadBits(5));
      r.SkipBits(2);
      break;
    case 1:  // null SL packet header, time stamps of 1 ms in 32 bits
      timeStampResolution = 1000;
      timeStampLength = 32;
      break;
    case 2:  // MP4 files: time stamps only
      // With this flag set the start time stamps below are not read, so a descriptor of only three
      // bytes is enough.
      useTimeStampsFlag = 1;
      break;
    default:
      break;
  }
  // The limits are checked before timeStampLength is used as a bit count for the reads below.
  if (timeStampLength > kMaxTimeStampLength || OCRLength > kMaxOCRLength || AU_Length > kMaxAULength ||
      instantBitrateLength > kMaxInstantBitrateLength || AU_seqNumLength > kMaxSeqNumLength ||
      packetSeqNumLength > kMaxSeqNumLength)
    return false;
  if (durationFlag) {
    timeScale = r.ReadBits(32);
    accessUnitDuration = static_cast<uint16_t>(r.ReadBits(16));
    compositionUnitDuration = static_cast<uint16_t>(r.ReadBits(16));
  }
  // Both stamps have the same width: a timeStampLength of 32 needs eight more bytes in the
  // descriptor.
  if (!useTimeStampsFlag) {
    startDecodingTimeStamp = static_cast<int64_t>(ReadBits64(r, timeStampLength));
    startCompositionTimeStamp = static_cast<int64_t>(ReadBits64(r, timeStampLength));
  }
  // Reads past the end are noticed only here, so a descriptor too short for its own flags fails as
  // a whole.
  if (r.Overrun()) return false;
  parsed = true;
  return true;
}

}  // namespace SPL_MPEG4
