#pragma once
// Sources made in memory for the transport tests: picture k of a source is
// 16 x 8 YV12 whose luma bytes are all k (modulo 256), so the session's
// copies tell which picture is on show. A source may be positionable or
// not, refuse moves, and deliver after seeded random delays.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <random>
#include <thread>

#include "qualitycmp/core/source_opener.h"

namespace session_test {

struct MemorySourceParams {
  int64_t frames = 20;
  bool positionable = true;
  bool refuseMoves = false;
  uint64_t delaySeed = 0;  // 0: no delays
};

class MemoryPairSource final : public PairSource {
 public:
  MemoryPairSource(int number, SourceEventSink* sink, const MemorySourceParams& params);
  ~MemoryPairSource() override;

  void Run() override {}
  void Pause() override {}
  void Stop(uint64_t epoch) override;
  HRESULT Seek(int64_t picture, uint64_t epoch) override;
  void Release() override;
  void SetBypass(bool) override {}
  void SetOffset(int, int) override {}
  void SetOutline(const SourceOutline&) override {}
  void SetChannel(int) override {}
  void SetVisible(bool) override {}
  int Width() const override { return 16; }
  int Height() const override { return 8; }
  int Format() const override { return CVideoFrame::kYv12; }
  int64_t Frames() const override { return params_.positionable ? params_.frames : -1; }
  int PositionPerMille() const override { return 0; }
  bool Positionable() const override { return params_.positionable; }
  const CVideoFrame& LatestPicture() const override { return latest_; }

  // Seeks asked for so far.
  int Seeks() const;

 private:
  void Work();

  const int number_;
  SourceEventSink* const sink_;
  const MemorySourceParams params_;
  CVideoFrame latest_;
  std::mt19937_64 rng_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  uint64_t epoch_ = 0, generation_ = 0;
  int64_t next_ = 0;
  int released_ = 0;
  int seeks_ = 0;
  bool quit_ = false;
  std::thread worker_;
};

// Opens every media file as a memory source with the parameters of its number.
class MemoryOpener final : public SourceOpener {
 public:
  MemorySourceParams first, second;
  MemoryPairSource* opened[2] = {nullptr, nullptr};

  std::unique_ptr<PairSource> OpenMediaFile(const SourceRequest& request, HRESULT* hr) override;
  std::unique_ptr<PairSource> OpenMediaFileBySystem(const SourceRequest&, HRESULT* hr) override {
    *hr = E_FAIL;
    return nullptr;
  }
  std::unique_ptr<PairSource> OpenRawFile(const SourceRequest&, const RawParameters&, std::string*) override {
    return nullptr;
  }
  std::unique_ptr<PairSource> OpenGraphFile(const SourceRequest&, HRESULT* hr) override {
    *hr = E_FAIL;
    return nullptr;
  }
  HRESULT SaveGraph(PairSource&, const std::string&) override { return E_FAIL; }
};

// The picture number a memory picture shows.
int PictureNumberOf(const CVideoFrame& picture);

}  // namespace session_test
