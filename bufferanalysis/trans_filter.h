#pragma once
// The analyser's sink: a renderer that takes any elementary stream type with
// a format block, buffers the delivered bytes and hands them to the stream
// feed once enough are there to parse. No clock: samples render at once.
//
// The streaming thread is never left waiting on something only the client
// can end: a held feed (PauseFeed) waits through the renderer's WaitUntil,
// so Stop and flushes release it and the sample is dropped.

#include <atomic>
#include <cstdint>
#include <mutex>

#include "bufferanalysis/receive_buffer.h"
#include "bufferanalysis/stream_feed.h"
#include "platform/dshow/renderer.h"

namespace vessrin {

// The sink's class id; the sink is only ever created by the analyser, never
// registered.
constexpr CLSID CLSID_VessrinTransFilter = MakeGuid("{66D155F8-1A72-4F6C-8A0C-C22A2B0524E8}");

// The feed parses once more than this many bytes are buffered.
constexpr size_t kFeedThreshold = 0x2BFFF;

class CTransFilter : public CBaseRenderer {
 public:
  // A new sink with one reference, feeding `feed` (not owned; may be null
  // until SetFeed).
  static CTransFilter* Create(StreamFeed* feed, HRESULT* phr, size_t bufferCapacity = kReceiveBufferCapacity);

  void SetFeed(StreamFeed* feed);

  // While held, deliveries wait (PauseFeed / ResumeFeed).
  void SetHold(bool hold);
  bool IsHeld() const { return hold_.load(); }
  // Set once the end of the stream has been fed and flushed.
  bool EndSeen() const { return endSeen_.load(); }
  uint64_t BytesReceived() const { return received_.load(); }
  // True when bytes could not be analysed (the buffer could not take a
  // delivery the feed could not drain); the analysis is incomplete.
  bool Overflowed() const { return overflowed_.load(); }
  // Bytes waiting for the feed, for tests.
  size_t Buffered();

  HRESULT CheckMediaType(const CMediaType* mt) override;
  HRESULT DoRenderSample(IMediaSample* sample) override;
  HRESULT EndOfStream() override;
  HRESULT BeginFlush() override;
  HRESULT EndFlush() override;

 protected:
  CTransFilter(StreamFeed* feed, HRESULT* phr, size_t bufferCapacity);
  ~CTransFilter() override;

 private:
  // Appends the bytes and lets the feed parse once past the threshold.
  HRESULT Feed(const uint8_t* data, size_t size);
  // Hands everything buffered to the feed (or to detection); `force` feeds
  // below the threshold too.
  void Drain(bool force);

  std::mutex feedLock_;  // the buffer and the feed
  ReceiveBuffer buffer_;
  StreamFeed* feed_;
  std::atomic<bool> hold_{false};
  std::atomic<bool> endSeen_{false};
  std::atomic<bool> flushing_{false};
  std::atomic<bool> overflowed_{false};
  std::atomic<uint64_t> received_{0};
};

}  // namespace vessrin
