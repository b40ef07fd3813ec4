#pragma once
// The processor of one format: a finder (Parser), a parser consumer
// (Consumer) and a stream (Stream), owned by value, run over each block of
// bytes the caller gives (see ParserProcessorBase for the caller's side).
//
// For each unit the finder reports, the consumer makes an event and the
// stream's OnEvent announces it and writes EventResult::consumed: the bytes
// of the unit it is finished with. 0 leaves the unit unprocessed (the search
// goes on after its start code, and a last unit is offered again with the
// next call); n steps the search to n bytes after the unit start; more than
// the data holds ends the call and leaves the excess as GetPending(). A stream
// whose unit continues into later calls (a PES packet) also sets remaining
// and tap: the next call then first hands its data to the tap's OnData, which
// takes the unit's continuation, and parsing starts after what it took.
//
// A unit whose header runs past the data (the consumer's IsIncomplete) ends
// the call there, so the caller offers it again with more bytes behind it;
// once kIncompleteLimit bytes are there, or at the end of the input, it is
// parsed as it is.

#include <cstdint>
#include <memory>

#include "spl/base_event.h"
#include "spl/base_event_consumer.h"
#include "spl/event_result.h"
#include "spl/parser_processor_base.h"

namespace SPL {

template <class Parser, class Consumer, class Stream>
class ParserProcessor : public ParserProcessorBase {
 public:
  // A cut header is waited for while its unit has fewer bytes than this.
  static constexpr uint32_t kIncompleteLimit = 0x10000;

  ParserProcessor() = default;
  ParserProcessor(const ParserProcessor&) = delete;
  ParserProcessor& operator=(const ParserProcessor&) = delete;
  // Releases the stream first, so the streams a container created go with it.
  ~ParserProcessor() override { stream_.Release(); }

  bool Process(int64_t offset, const uint8_t* data, uint32_t size, bool first, bool unitStart = false) override {
    (void)unitStart;
    Run(offset, data, size, first, false);
    return true;
  }
  bool ProcessLast(int64_t offset, const uint8_t* data, uint32_t size) override {
    Run(offset, data, size, false, true);
    processed_ = size;
    Flush();
    return true;
  }
  void Reset() override {
    ResetParser();
    stream_.ResetPosition();
  }
  void Flush() override { stream_.Flush(); }
  uint32_t GetProcessed() const override { return processed_; }
  uint32_t GetPending() const override { return pending_; }
  void ResetParser() override {
    processed_ = 0;
    pending_ = 0;
    result_ = EventResult{};
    parser_.Reset();
    consumer_.Reset();
  }
  std::unique_ptr<ParserProcessorBase> CreateInstance() const override {
    return std::make_unique<ParserProcessor<Parser, Consumer, Stream>>();
  }

  Parser& GetParser() { return parser_; }
  Consumer& GetConsumer() { return consumer_; }
  Stream& GetStream() { return stream_; }
  EventResult& GetResult() { return result_; }

 protected:
  Parser parser_;
  Consumer consumer_;
  Stream stream_;
  uint32_t processed_ = 0;
  uint32_t pending_ = 0;
  EventResult result_;

  // The consumer's event for a unit. holdLimit > 0: a unit with a cut header
  // and fewer bytes than that is not parsed (*hold set) but kept for later;
  // a larger one is parsed as it is.
  BaseEvent* MakeEvent(int64_t offset, const uint8_t* unit, uint32_t unitSize, uint32_t holdLimit, bool* hold) {
    *hold = false;
    BaseEvent* event = consumer_.CreateEvent(offset, unit, unitSize);
    if (event || holdLimit == 0 || !consumer_.IsIncomplete()) return event;
    if (unitSize < holdLimit) {
      *hold = true;
      return nullptr;
    }
    consumer_.SetEndOfInput(true);
    event = consumer_.CreateEvent(offset, unit, unitSize);
    consumer_.SetEndOfInput(false);
    return event;
  }

 private:
  void Run(int64_t offset, const uint8_t* data, uint32_t size, bool first, bool last) {
    // A stream may hold on to the caller's bytes until the block is done.
    if constexpr (requires { stream_.EndCallerData(); }) {
      stream_.BeginCallerData();
      RunBlock(offset, data, size, first, last);
      stream_.EndCallerData();
    } else {
      RunBlock(offset, data, size, first, last);
    }
  }

  void RunBlock(int64_t offset, const uint8_t* data, uint32_t size, bool first, bool last) {
    pending_ = 0;
    processed_ = 0;
    uint32_t skip = 0;
    if (result_.remaining != 0 && result_.tap != nullptr) {
      result_.consumed = 0;
      result_.tap->OnData(offset, data, size, &result_, first);
      skip = result_.consumed;
      result_.consumed = 0;
    }
    if (skip >= size) {
      // The whole block continues the tap's unit; the next one goes there too.
      pending_ = skip - size;
      processed_ = size;
      return;
    }
    if (!last && result_.tap != nullptr && result_.remaining > size - skip) {
      // The tap left bytes it still claims: keep them with the caller.
      processed_ = skip;
      return;
    }
    ParseUnits(offset, data, size, skip, first, last);
  }

  // The finder's last search passed over units it was told make no event
  // (dropped units all the same, just not offered).
  bool PassedOverUnits() const {
    if constexpr (requires { parser_.PassedOverUnits(); }) return parser_.PassedOverUnits();
    else return false;
  }

  void ParseUnits(int64_t offset, const uint8_t* data, uint32_t size, uint32_t base, bool first, bool last) {
    const uint8_t* begin = data + base;
    parser_.SetEndOfInput(last);
    consumer_.SetEndOfInput(last);
    parser_.SetData(begin, size - base);
    processed_ = base;
    bool found = false;
    bool announced = false;
    // The last unit found gave no event and is not waited for. It is not
    // offered again: a false start code followed by a long stretch without
    // one would otherwise pin the caller's buffer until it is full.
    bool dropped = false;
    while (const uint8_t* unit = parser_.FindNext()) {
      found = true;
      dropped = false;
      processed_ = base + static_cast<uint32_t>(unit - begin);
      const uint32_t unitSize = parser_.GetUnitSize();
      bool hold = false;
      BaseEvent* event = MakeEvent(offset + processed_, unit, unitSize, last ? 0 : kIncompleteLimit, &hold);
      if (hold) break;
      if (!event) {
        dropped = true;
        continue;
      }
      if (first) {
        event->SetFirst(true);
        first = false;
      }
      announced = true;
      result_.consumed = 0;
      stream_.OnEvent(event, &result_);
      const uint32_t claim = result_.consumed;
      result_.consumed = 0;
      if (claim == 0) continue;
      if (claim > unitSize) {
        // The unit runs past the data: the caller skips the rest of it.
        processed_ = size;
        pending_ = claim - unitSize;
        parser_.Skip(unitSize);
        break;
      }
      parser_.Skip(claim);
      processed_ += claim;
      // A stream that reads the units that follow in sync itself (the
      // transport stream's packets) takes them here, without a search and an
      // event each; the finder moves past them.
      if constexpr (requires { stream_.ReadFollowingUnits(offset, data, size, parser_.GetNeededInSync()); }) {
        const uint32_t taken = stream_.ReadFollowingUnits(offset + processed_, data + processed_, size - processed_,
                                                          parser_.GetNeededInSync());
        if (taken != 0) {
          parser_.Advance(taken);
          processed_ += taken;
        }
      }
    }
    if (!found || dropped || PassedOverUnits()) processed_ = base + parser_.GetPosition();
    if (!announced) stream_.OnTrailingData(offset + base, begin, processed_ - base);
  }
};

}  // namespace SPL
