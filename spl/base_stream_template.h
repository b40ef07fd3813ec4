#pragma once
// A container elementary stream (Outer: the PES stream of a program stream,
// the elementary stream of an MPEG-1 system or PVA stream) that feeds the
// payload of each of its packets to an embedded processor (Inner), so the
// codec's own headers are parsed in place. Listeners of the codec find its
// stream through GetInnerStream().
//
// Outer's side of the contract:
//   - a constructor (const StreamID&, std::unique_ptr<BaseStreamDetector>);
//   - a virtual hook `void OnPayload(const BaseEvent& payload, bool packetStart)`
//     that Outer calls right after it announces a payload piece: packetStart
//     for the piece found with the packet header, false for the continuations
//     its OnData takes in later buffers.
// Inner's side: Process(offset, data, size, first, unitStart), Reset(),
// Flush() and GetStream() (a BaseStream), as ParserProcessorInPlace has.
//
// payloadSkip bytes at the start of each packet's payload are not passed on
// (4 for an AC-3 sub-stream of private stream 1: sub-stream id, frame count
// and the first access unit pointer); a payload piece shorter than that
// leaves the rest of the skip for the next piece of the same packet.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

#include "spl/base_event.h"
#include "spl/base_stream.h"
#include "spl/base_stream_detector.h"
#include "spl/stream_id.h"

namespace SPL {

template <class Inner, class Outer>
class BaseStreamTemplate : public Outer {
 public:
  explicit BaseStreamTemplate(const StreamID& id = StreamID(), std::unique_ptr<BaseStreamDetector> probe = nullptr,
                              uint32_t payloadSkip = 0)
      : Outer(id, std::move(probe)), payloadSkip_(payloadSkip) {
    inner_.GetStream().SetStreamID(id);
  }
  // innerArgs go to Inner's constructor (an in-place processor's capacity).
  template <class... InnerArgs>
  BaseStreamTemplate(const StreamID& id, std::unique_ptr<BaseStreamDetector> probe, uint32_t payloadSkip,
                     InnerArgs&&... innerArgs)
      : Outer(id, std::move(probe)), inner_(std::forward<InnerArgs>(innerArgs)...), payloadSkip_(payloadSkip) {
    inner_.GetStream().SetStreamID(id);
  }

  BaseStream* GetInnerStream() override { return &inner_.GetStream(); }
  void SetInnerParsing(bool on) override { innerParsing_ = on; }
  void Flush() override {
    inner_.Flush();
    Outer::Flush();
  }
  void Reset() override {
    inner_.Reset();
    skipLeft_ = 0;
    packetBegins_ = false;
    Outer::Reset();
  }

  Inner& GetProcessor() { return inner_; }

 protected:
  // Whether OnPayload hands the next continuation piece to Inner whole and
  // as it is (parsing on, no skip left, the packet's first bytes gone).
  bool PassesContinuationWhole() const { return innerParsing_ && skipLeft_ == 0 && !packetBegins_; }
  // Whether OnPayload would hand continuation payloads of size bytes to a
  // processor that takes them as quiet (its TakesQuietBuffers); nothing
  // changes. TakeQuietPayload is then OnPayload of the last of them.
  bool TakesQuietPayloads(uint32_t size, uint8_t firstByte) const {
    if constexpr (requires { inner_.TakesQuietBuffers(size, firstByte); })
      return innerParsing_ && skipLeft_ == 0 && inner_.TakesQuietBuffers(size, firstByte);
    (void)size, (void)firstByte;
    return false;
  }
  void TakeQuietPayload(int64_t offset, const uint8_t* data, uint32_t size) {
    if constexpr (requires { inner_.HoldQuietBuffer(offset, data, size); }) inner_.HoldQuietBuffer(offset, data, size);
    packetBegins_ = false;
  }

  void OnPayload(const BaseEvent& payload, bool packetStart) override {
    if (!innerParsing_) return;
    if (packetStart) {
      skipLeft_ = payloadSkip_;
      packetBegins_ = true;
    }
    const uint32_t k = std::min(skipLeft_, payload.GetSize());
    skipLeft_ -= k;
    if (payload.GetSize() == k) return;
    // unitStart: these are the first bytes of the packet's payload.
    inner_.Process(payload.GetOffset() + k, payload.GetData() + k, payload.GetSize() - k, payload.IsFirst(),
                   packetBegins_);
    packetBegins_ = false;
  }

 private:
  Inner inner_;
  uint32_t payloadSkip_;
  uint32_t skipLeft_ = 0;
  bool packetBegins_ = false;
  bool innerParsing_ = true;
};

}  // namespace SPL
