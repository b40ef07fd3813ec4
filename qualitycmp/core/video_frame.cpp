/*
 * Keeps a picture's bytes, format and size consistent by touching them only under one mutex. Fill
 * succeeds only once SetType or Assign has sized the buffer. Each getter locks separately, so
 * Width followed by Height may straddle a SetType; With hands out one consistent set.
 */
#include "qualitycmp/core/video_frame.h"

#include <cstring>

int64_t CVideoFrame::ByteSize(int format, int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  // Widened before multiplying, so large sizes don't overflow int. 4 x 2 is 8 pixels: 12 bytes as
  // YV12, 16 as UYVY.
  const int64_t pixels = int64_t{width} * height;
  if (format == kYv12) return pixels * 3 / 2;
  if (format == kUyvy) return pixels * 2;
  return 0;
}

bool CVideoFrame::SetType(int format, int width, int height) {
  const int64_t size = ByteSize(format, width, height);
  if (size == 0) return false;
  std::lock_guard<std::mutex> hold(lock_);
  // An equal byte size keeps the old bytes, even when the format or shape differs; otherwise the
  // buffer is zeroed.
  if (static_cast<int64_t>(bytes_.size()) != size) bytes_.assign(static_cast<size_t>(size), 0);
  width_ = width;
  height_ = height;
  format_ = format;
  return true;
}

bool CVideoFrame::Fill(const uint8_t* bytes, int64_t length) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!bytes || bytes_.empty() || length < static_cast<int64_t>(bytes_.size())) return false;
  std::memcpy(bytes_.data(), bytes, bytes_.size());
  return true;
}

void CVideoFrame::Assign(const CVideoFrame& other) {
  // Locking one mutex twice is undefined, so self-assignment leaves before the lock.
  if (&other == this) return;
  std::scoped_lock hold(lock_, other.lock_);
  // An empty source leaves this picture as it was rather than clearing it.
  if (other.bytes_.empty()) return;
  if (bytes_.size() != other.bytes_.size()) bytes_.resize(other.bytes_.size());
  std::memcpy(bytes_.data(), other.bytes_.data(), bytes_.size());
  width_ = other.width_;
  height_ = other.height_;
  format_ = other.format_;
}

int CVideoFrame::Width() const {
  std::lock_guard<std::mutex> hold(lock_);
  return width_;
}

int CVideoFrame::Height() const {
  std::lock_guard<std::mutex> hold(lock_);
  return height_;
}

int CVideoFrame::Format() const {
  std::lock_guard<std::mutex> hold(lock_);
  return format_;
}

int64_t CVideoFrame::Size() const {
  std::lock_guard<std::mutex> hold(lock_);
  return static_cast<int64_t>(bytes_.size());
}
