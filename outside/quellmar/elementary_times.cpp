#include "outside/quellmar/elementary_times.h"

#include <algorithm>

namespace quellmar {
namespace {

// No decoder holds back more pictures than this.
constexpr size_t kMaxHeld = 64;
constexpr size_t kMaxHeldBytes = 64u << 20;

// Whether the unit's first MPEG-1/2 picture is a B picture.
bool IsBPicture(const std::vector<uint8_t>& bytes) {
  for (size_t i = 0; i + 5 < bytes.size(); ++i)
    if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1 && bytes[i + 3] == 0x00)
      return ((bytes[i + 5] >> 3) & 7) == 3;
  return false;
}

}  // namespace

void ElementaryTimes::Push(PictureUnit&& unit) {
  Held held{Picture{std::move(unit), 0}, true};
  held.picture.time = clock_.Next(held.picture.unit);
  if (codec_ != outside::VideoCodec::Mpeg1 && codec_ != outside::VideoCodec::Mpeg2) {
    held_.push_back(std::move(held));
    return;
  }
  if (waiting_) {
    Picture& reference = held_[*waiting_].picture;
    if (const std::optional<REFERENCE_TIME> lost = clock_.LostTime())
      reference.time = std::max(reference.time, *lost);
  }
  if (!IsBPicture(held.picture.unit.bytes)) {
    // This picture lets the reference before it out of the decoder.
    if (waiting_) held_[*waiting_].settled = true;
    held.settled = false;
    waiting_ = held_.size();
  }
  held_.push_back(std::move(held));
  // Damaged streams may bring no further reference: the wait is bounded.
  size_t bytes = 0;
  for (const Held& h : held_) bytes += h.picture.unit.bytes.size();
  if (waiting_ && (held_.size() > kMaxHeld || bytes > kMaxHeldBytes)) {
    held_[*waiting_].settled = true;
    waiting_.reset();
  }
}

std::optional<ElementaryTimes::Picture> ElementaryTimes::Pop() {
  while (!held_.empty() && held_.front().settled) {
    Held front = std::move(held_.front());
    held_.pop_front();
    if (waiting_) --*waiting_;
    if (!front.picture.unit.unshown) return std::move(front.picture);
  }
  return std::nullopt;
}

void ElementaryTimes::Finish() {
  for (Held& held : held_) held.settled = true;
  waiting_.reset();
}

void ElementaryTimes::Reset() {
  clock_.Reset();
  held_.clear();
  waiting_.reset();
}

}  // namespace quellmar
