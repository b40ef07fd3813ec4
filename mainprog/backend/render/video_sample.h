#pragma once
// The renderer's frame buffer: one uncompressed picture, YV12 or UYVY, as
// the renderer copied it from its upstream sample, with its times.
//
// The buffer holds only the visible picture, packed: YV12 as the luma
// plane, then the V plane, then the U plane, each chroma plane
// ceil(width / 2) × ceil(height / 2); UYVY as rows of ceil(width / 2)
// four-byte groups. The upstream rows are `stride` pixels apart (the
// format's biWidth), so every row is copied on its own.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/dshow/interfaces.h"
#include "platform/dshow/mediatype.h"

enum class PictureFormat : int32_t { kNone = 0, kYv12 = 1, kUyvy = 2 };

// The largest picture side a format block may declare; anything larger is
// refused before a byte is allocated.
constexpr int kMaxPictureSide = 16384;

class CQuorvelVideoSample {
 public:
  CQuorvelVideoSample() = default;
  CQuorvelVideoSample(const CQuorvelVideoSample&) = delete;
  CQuorvelVideoSample& operator=(const CQuorvelVideoSample&) = delete;

  // Takes format and size from a media type: E_FAIL for another subtype, a
  // format block that is not a (whole) VIDEOINFOHEADER or VIDEOINFOHEADER2,
  // or sizes outside 1 .. kMaxPictureSide; E_OUTOFMEMORY when the buffer
  // cannot be had. The buffer is allocated again only when size or format
  // change.
  HRESULT SetType(const AM_MEDIA_TYPE* mt);
  // Copies the picture out of `length` upstream bytes: E_POINTER without
  // bytes or buffer, E_INVALIDARG (and counted as dropped) when `length`
  // is shorter than the upstream picture.
  HRESULT SetData(const uint8_t* bytes, int64_t length);
  // Takes the picture by exchanging buffers with `bytes`, a buffer of
  // `size` bytes holding `length` upstream bytes, when the upstream picture
  // is laid out as this buffer is (the whole picture visible, rows as wide
  // as the picture) and `size` is this buffer's size; `bytes` is left
  // holding the old pixels. False, with nothing changed, otherwise.
  bool TakeBuffer(std::unique_ptr<uint8_t[]>& bytes, int64_t size, int64_t length);
  // The sample's times, less `base` unless `base` is 0; the sample's answer.
  HRESULT SetTimes(IMediaSample* sample, int64_t base);
  // Format, size and pixels of `other` (not its times).
  HRESULT CopyFrom(const CQuorvelVideoSample& other);
  // The same for a sample whose pixels are written anew before they are
  // read again: with equal format and size the two buffers change places
  // instead of a copy, and `other` is left holding this sample's old pixels.
  HRESULT TakeFrom(CQuorvelVideoSample& other);

  PictureFormat Format() const { return format_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  int64_t ByteSize() const { return byteSize_; }
  const uint8_t* Bits() const { return buffer_.get(); }
  uint8_t* Bits() { return buffer_.get(); }
  int64_t Start() const { return start_; }
  int64_t Stop() const { return stop_; }
  // The `base` the times were taken less.
  int64_t Base() const { return base_; }
  // Whether the upstream sample carried a start time.
  bool HasTime() const { return timed_; }
  // Upstream samples too short for the picture they should hold.
  int64_t DroppedSamples() const { return dropped_.load(); }
  // Guards the pixels against a concurrent copy.
  std::mutex& Lock() const { return lock_; }

  // Chroma plane and UYVY group geometry of a picture of this size.
  static int ChromaWidth(int width) { return (width + 1) / 2; }
  static int ChromaHeight(int height) { return (height + 1) / 2; }
  static int64_t ByteSizeOf(PictureFormat format, int width, int height);

 private:
  HRESULT Allocate(PictureFormat format, int width, int height);

  mutable std::mutex lock_;
  PictureFormat format_ = PictureFormat::kNone;
  int width_ = 0, height_ = 0;
  int64_t byteSize_ = 0;
  std::unique_ptr<uint8_t[]> buffer_;
  // Where the visible picture lies in the upstream picture.
  int stride_ = 0, fullHeight_ = 0, left_ = 0, top_ = 0;
  int64_t start_ = 0, stop_ = 0, base_ = 0;
  bool timed_ = false;
  std::atomic<int64_t> dropped_{0};
};
