#include "outside/quellmar/elementary_clock.h"

#include <optional>

namespace quellmar {
namespace {

struct MpegPictureStart {
  bool newGroup = false;  // a sequence or GOP header comes before the picture
  std::optional<uint32_t> temporalReference;
};

// The headers of an MPEG-1/2 unit up to its first picture header.
MpegPictureStart ReadMpegUnit(const std::vector<uint8_t>& bytes) {
  MpegPictureStart out;
  for (size_t i = 0; i + 6 <= bytes.size(); ++i) {
    if (bytes[i] != 0 || bytes[i + 1] != 0 || bytes[i + 2] != 1) continue;
    const uint8_t code = bytes[i + 3];
    if (code == 0xB3 || code == 0xB8) out.newGroup = true;
    if (code == 0x00) {
      out.temporalReference = uint32_t{bytes[i + 4]} << 2 | bytes[i + 5] >> 6;
      break;
    }
  }
  return out;
}

}  // namespace

void ElementaryClock::Reset() {
  pictures_ = 0;
  groupBase_ = 0;
}

REFERENCE_TIME ElementaryClock::Next(const PictureUnit& unit) {
  int64_t slot = pictures_;
  if (codec_ == outside::VideoCodec::Mpeg1 || codec_ == outside::VideoCodec::Mpeg2) {
    const MpegPictureStart start = ReadMpegUnit(unit.bytes);
    if (start.newGroup) groupBase_ = pictures_;
    if (start.temporalReference) slot = groupBase_ + *start.temporalReference;
  }
  ++pictures_;
  return slot * period_;
}

}  // namespace quellmar
