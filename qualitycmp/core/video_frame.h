#pragma once
// One picture of a comparison source with its own lock: the source's worker
// writes it, the session copies it out. Format 1 is YV12 (planar 4:2:0, Y
// then V then U), 2 is UYVY (packed 4:2:2), 0 neither.

#include <cstdint>
#include <mutex>
#include <vector>

class CVideoFrame {
 public:
  static constexpr int kNone = 0;
  static constexpr int kYv12 = 1;
  static constexpr int kUyvy = 2;

  CVideoFrame() = default;
  CVideoFrame(const CVideoFrame&) = delete;
  CVideoFrame& operator=(const CVideoFrame&) = delete;

  // Bytes of one picture of the format, 0 for an unknown format or a size
  // that is not positive.
  static int64_t ByteSize(int format, int width, int height);

  // Sets the format and size; the buffer is reallocated only when the byte
  // size changes. False (nothing changed) for an unknown format or a size
  // that is not positive.
  bool SetType(int format, int width, int height);
  // Copies one whole picture; false when the buffer is missing or `length`
  // is shorter than a picture, so a short read never shows stale bytes.
  bool Fill(const uint8_t* bytes, int64_t length);
  // Copies format, size and bytes of `other`, holding both locks, so a
  // writer on another thread can never be read half-way.
  void Assign(const CVideoFrame& other);

  int Width() const;
  int Height() const;
  int Format() const;
  int64_t Size() const;

  // Runs f(bytes, size, width, height, format) under the lock.
  template <class F>
  auto With(F&& f) const {
    std::lock_guard<std::mutex> hold(lock_);
    return f(bytes_.data(), static_cast<int64_t>(bytes_.size()), width_, height_, format_);
  }
  template <class F>
  auto WithMutable(F&& f) {
    std::lock_guard<std::mutex> hold(lock_);
    return f(bytes_.data(), static_cast<int64_t>(bytes_.size()), width_, height_, format_);
  }

 private:
  mutable std::mutex lock_;
  int width_ = 0;
  int height_ = 0;
  int format_ = kYv12;
  std::vector<uint8_t> bytes_;
};
