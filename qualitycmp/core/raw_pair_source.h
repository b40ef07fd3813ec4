#pragma once
// A comparison source reading a raw YUV file: whole frames by 64-bit
// positioned reads on a worker thread of its own, which reads the next frame
// ahead and then blocks until the session releases it. "YV12 R" files hold
// Y, U, V planes and are delivered as YV12 by exchanging the chroma planes.
// Raw files cannot be positioned.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/file/file.h"
#include "qualitycmp/core/pair_source.h"

// The largest picture side a raw source accepts.
constexpr int kMaxRawSide = 16384;

struct RawParameters {
  int width = 0;
  int height = 0;
  std::string mediaType;  // "YV12", "UYVY" or "YV12 R"
};

class RawPairSource final : public PairSource {
 public:
  RawPairSource(int sourceNumber, SourceEventSink* sink);
  ~RawPairSource() override;

  // Opens the file; false with *message when the parameters or the file
  // cannot make a single whole frame.
  bool Open(const std::string& path, const RawParameters& parameters, std::string* message);

  // Called on the worker before each delivery (tests vary the timing).
  void SetDeliveryHook(std::function<void()> hook);

  void Run() override {}
  void Pause() override {}
  void Stop(uint64_t epoch) override;
  HRESULT Seek(int64_t, uint64_t) override { return E_NOTIMPL; }
  void Release() override;
  void SetBypass(bool bypass) override;
  void SetOffset(int rows, int columns) override;
  void SetOutline(const SourceOutline& outline) override;
  void SetChannel(int channel) override;
  void SetVisible(bool visible) override;

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  int Format() const override { return format_; }
  int64_t Frames() const override { return frames_; }
  int PositionPerMille() const override;
  bool Positionable() const override { return false; }
  const CVideoFrame& LatestPicture() const override { return latest_; }

  // Bytes after the last whole frame (a cut file), 0 for a whole file.
  int64_t TrailingBytes() const { return trailing_; }

 private:
  void Work();
  bool ReadFrame(int64_t n, std::vector<uint8_t>* into, std::string* error) const;
  // Shifts a picture as read into the delivered one; called with mutex_ held.
  void ShiftInto(const std::vector<uint8_t>& picture, int rows, int columns);

  const int number_;
  SourceEventSink* const sink_;
  File file_;
  int width_ = 0, height_ = 0, format_ = CVideoFrame::kYv12;
  bool swapChroma_ = false;
  int64_t frameBytes_ = 0, frames_ = 0, trailing_ = 0;

  CVideoFrame latest_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  uint64_t epoch_ = 0;
  uint64_t generation_ = 0;  // advanced by every Stop, so a read in flight is dropped
  int64_t next_ = 0;         // picture to deliver next
  int released_ = 0;
  bool bypass_ = false;
  bool ended_ = false;
  bool quit_ = false;
  int offsetRows_ = 0, offsetColumns_ = 0;
  std::vector<uint8_t> current_;  // the delivered picture as read, before its offset
  SourceOutline outline_;
  int channel_ = 0;
  bool visible_ = true;
  std::function<void()> hook_;
  std::thread worker_;
};
