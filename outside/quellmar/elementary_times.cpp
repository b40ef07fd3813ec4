#include "outside/quellmar/elementary_times.h"

#include <algorithm>

namespace quellmar {
namespace {

// Whether the unit's first MPEG-1/2 picture is a B picture.
bool IsBPicture(const std::vector<uint8_t>& bytes) {
  for (size_t i = 0; i + 5 < bytes.size(); ++i)
    if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1 && bytes[i + 3] == 0x00)
      return ((bytes[i + 5] >> 3) & 7) == 3;
  return false;
}

}  // namespace

void ElementaryTimes::Push(PictureUnit&& unit) {
  Picture picture{std::move(unit), 0};
  picture.time = clock_.Next(picture.unit);
  if (codec_ != outside::VideoCodec::Mpeg1 && codec_ != outside::VideoCodec::Mpeg2) {
    held_.Push(std::move(picture), false);
    return;
  }
  if (Picture* reference = held_.Waiting()) {
    if (const std::optional<REFERENCE_TIME> lost = clock_.LostTime())
      reference->time = std::max(reference->time, *lost);
  }
  // A reference picture lets the one before it out of the decoder.
  const bool reference = !IsBPicture(picture.unit.bytes);
  held_.Push(std::move(picture), reference);
  if (held_.Overfull()) held_.Release();
}

std::optional<ElementaryTimes::Picture> ElementaryTimes::Pop() { return held_.Pop(); }

void ElementaryTimes::Finish() { held_.ReleaseAll(); }

void ElementaryTimes::Reset() {
  clock_.Reset();
  held_.Clear();
}

}  // namespace quellmar
