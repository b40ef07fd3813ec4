#pragma once
// A DVD sub-stream of private stream 1 whose payload the library reads only
// as far as a small header at the start of each packet (LPCM, sub-pictures).
// The stream is its own processor: the container's elementary stream
// (BaseStreamTemplate) hands it every payload piece, and it parses a header
// from the first piece of each packet, never from the pieces that continue
// one. A header cut by a buffer boundary is completed from the next piece.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "spl/base_event_consumer.h"
#include "spl/base_event_parser.h"
#include "spl/base_stream.h"
#include "spl/parser_processor_base.h"
#include "spl/stream_state.h"

namespace SPL {

template <class Derived, class Header, class E>
class SubStreamHeaderStream : public BaseStream,
                              public BaseEventConsumer,
                              public StreamState<E>,
                              public ParserProcessorBase {
 public:
  SubStreamHeaderStream() = default;
  SubStreamHeaderStream(const StreamID& id, std::unique_ptr<BaseStreamDetector> probe)
      : BaseStream(id, std::move(probe)) {}

  // One payload piece; unitStart marks the first piece of a packet. True
  // when a header was announced.
  bool Process(int64_t offset, const uint8_t* data, uint32_t size, bool first, bool unitStart = false) override {
    if (unitStart) {
      waiting_ = false;
      if (size >= Header::kSize) return Parse(offset, data, size, first);
      // The rest of the header comes with the packet's next piece.
      std::memcpy(stash_, data, size);
      stashed_ = size;
      stashOffset_ = offset;
      stashFirst_ = first;
      waiting_ = size > 0;
      return false;
    }
    if (!waiting_ || !data) return false;
    const uint32_t n = std::min(Header::kSize - stashed_, size);
    std::memcpy(stash_ + stashed_, data, n);
    stashed_ += n;
    if (stashed_ < Header::kSize) return false;
    waiting_ = false;
    return Parse(stashOffset_, stash_, stashed_, stashFirst_);
  }
  bool ProcessLast(int64_t offset, const uint8_t* data, uint32_t size) override {
    return Process(offset, data, size, false, false);
  }
  // Serves both bases: the consumer's reset and the processor's.
  void Reset() override { waiting_ = false; }
  void Flush() override { waiting_ = false; }
  uint32_t GetProcessed() const override { return 0; }
  uint32_t GetPending() const override { return 0; }
  void ResetParser() override { Reset(); }
  std::unique_ptr<ParserProcessorBase> CreateInstance() const override { return std::make_unique<Derived>(); }
  // The stream a BaseStreamTemplate reports as its inner stream: this one.
  Derived& GetStream() { return static_cast<Derived&>(*this); }

  // A header event goes to OnHeader; other events are refused.
  bool OnEvent(BaseEvent* event, EventResult* result) override {
    (void)result;
    auto* e = HeaderEventOf<Header>(event);
    return e ? OnHeader(e) : false;
  }

 protected:
  // Announces the header (state 0).
  virtual bool OnHeader(BaseEventParser<Header>* event) {
    this->Announce(static_cast<E>(0), event);
    return true;
  }

 private:
  bool Parse(int64_t offset, const uint8_t* data, uint32_t size, bool first) {
    Header header;
    if (!header.Parse(data, size)) return false;
    BaseEventParser<Header> event(&header);
    event.Set(offset, data, size, first);
    return OnHeader(&event);
  }

  uint8_t stash_[Header::kSize] = {};
  uint32_t stashed_ = 0;
  int64_t stashOffset_ = 0;
  bool stashFirst_ = false;
  bool waiting_ = false;
};

}  // namespace SPL
