/*
 * Parses a unit into the header its start code names and returns that header's event, or null.
 * Sequence layers and entry points are parsed into a local first and replace the current ones only
 * on success; pictures are read against both. A null result with incomplete_ set means the unit
 * was cut short or still awaits its second field.
 */
#include "spl/vc1/vc1_parser_consumer.h"

#include "spl/vc1/vc1_start_code.h"

namespace SPL_VC1 {

void VC1ParserConsumer::Reset() {
  incomplete_ = false;
  waitingOffset_ = -1;
  searched_ = 0;
}

bool VC1ParserConsumer::AwaitsSecondField(int64_t offset, const uint8_t* data, uint32_t size) {
  // At the end of the input nothing more can arrive, so the picture is parsed as it is. Five bytes
  // are needed to read data[4].
  if (IsEndOfInput() || size < 5) return false;
  // fcm '11' opens the header of a field-interlaced picture.
  if (!sequenceLayer_.interlace || (data[4] & 0xC0) != 0xC0) return false;
  bool ended = false;
  FindSecondField(data, size, offset == waitingOffset_ ? searched_ : 4, &ended);
  if (ended) {
    waitingOffset_ = -1;
    return false;
  }
  // A start code may begin in the last three bytes searched.
  waitingOffset_ = offset;
  // With size 100 the next search starts at byte 97, so a start code cut off after its first three
  // bytes is still found.
  searched_ = size - 3;
  return true;
}

SPL::BaseEvent* VC1ParserConsumer::MakePicture(int64_t offset, const uint8_t* data, uint32_t size) {
  if (!sequenceLayer_.IsValid() || !entryPoint_.IsValid()) return nullptr;
  if (AwaitsSecondField(offset, data, size)) {
    incomplete_ = true;
    return nullptr;
  }
  if (!pictureLayer_.ParseInContext(data, size, sequenceLayer_, entryPoint_)) {
    incomplete_ = pictureLayer_.IsTruncated();
    return nullptr;
  }
  pictureLayerEvent_.Set(offset, data, size, false);
  return &pictureLayerEvent_;
}

SPL::BaseEvent* VC1ParserConsumer::CreateEvent(int64_t offset, const uint8_t* data, uint32_t size) {
  incomplete_ = false;
  if (!data || size < 4 || data[0] != 0 || data[1] != 0 || data[2] != 1) return nullptr;
  switch (data[3]) {
    case kFrameStartCode:
      return MakePicture(offset, data, size);
    case kEntryPointStartCode: {
      if (!sequenceLayer_.IsValid()) return nullptr;
      // A broken entry point leaves the previous one current.
      VC1HdrEntryPoint fresh;
      if (!fresh.ParseInContext(data, size, sequenceLayer_)) {
        incomplete_ = fresh.IsTruncated();
        return nullptr;
      }
      // Assigned in place, because entryPointEvent_ was built with the address of entryPoint_.
      entryPoint_ = fresh;
      entryPointEvent_.Set(offset, data, size, false);
      return &entryPointEvent_;
    }
    case kSequenceStartCode: {
      VC1HdrSequenceLayer fresh;
      if (!fresh.Parse(data, size)) {
        incomplete_ = fresh.IsTruncated();
        return nullptr;
      }
      sequenceLayer_ = fresh;
      sequenceLayerEvent_.Set(offset, data, size, false);
      return &sequenceLayerEvent_;
    }
    default:
      return nullptr;
  }
}

}  // namespace SPL_VC1
