#pragma once
// Pictures read from a stream, held in reading order until their times are
// settled. One reference picture at a time waits for a later picture to
// settle its time (the one that lets it out of the decoder); the pictures
// read after it are held behind it.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>

namespace quellmar {

// Picture: has a `unit` (a PictureUnit) with its `bytes` and `unshown`.
template <typename Picture>
class HeldPictures {
 public:
  // The next picture read; `waits`: its time is settled later (by
  // Release), and it takes the place of the one waiting.
  void Push(Picture&& picture, bool waits) {
    if (waits) Release();
    bytes_ += picture.unit.bytes.size();
    held_.push_back(Held{std::move(picture), !waits});
    if (waits) waiting_ = held_.size() - 1;
  }

  // The picture waiting for its time, if any.
  Picture* Waiting() { return waiting_ ? &held_[*waiting_].picture : nullptr; }

  // The waiting picture's time is settled.
  void Release() {
    if (!waiting_) return;
    held_[*waiting_].settled = true;
    waiting_.reset();
  }

  // Damaged streams may never settle the waiting picture: the wait is
  // bounded as a decoder's is.
  bool Overfull() const { return held_.size() > kMostHeld || bytes_ > kMostHeldBytes; }

  // The oldest picture read whose time is settled, if any; unshown
  // pictures are passed over.
  std::optional<Picture> Pop() {
    while (!held_.empty() && held_.front().settled) {
      Held front = std::move(held_.front());
      held_.pop_front();
      bytes_ -= front.picture.unit.bytes.size();
      if (waiting_) --*waiting_;
      if (!front.picture.unit.unshown) return std::move(front.picture);
    }
    return std::nullopt;
  }

  // The end of the stream: every picture held is settled.
  void ReleaseAll() {
    for (Held& held : held_) held.settled = true;
    waiting_.reset();
  }

  void Clear() {
    held_.clear();
    waiting_.reset();
    bytes_ = 0;
  }

 private:
  // No decoder holds back more pictures than this.
  static constexpr size_t kMostHeld = 64;
  static constexpr size_t kMostHeldBytes = size_t{64} << 20;

  struct Held {
    Picture picture;
    bool settled = false;
  };
  std::deque<Held> held_;
  std::optional<size_t> waiting_;  // index in held_
  size_t bytes_ = 0;
};

}  // namespace quellmar
