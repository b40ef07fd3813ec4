#pragma once
// The final stream a container makes for a detected format. Its OnData
// takes the usual piece (one per transport packet after a packet's first)
// in one function: the cursor, the payload announcement, the payload skip
// and the processor are called directly, not through the vtable and four
// calls. ES is a PacketStream that keeps PacketStream's OnData.

#include <cstdint>

#include "spl/base_event.h"
#include "spl/base_stream_template.h"
#include "spl/event_result.h"

namespace SPL {

template <class Processor, class ES>
class FlatPieceStream final : public BaseStreamTemplate<Processor, ES> {
  using Base = BaseStreamTemplate<Processor, ES>;

 public:
  using Base::Base;

  [[gnu::flatten]] bool OnData(int64_t offset, const uint8_t* data, uint32_t size, EventResult* result, bool first) override {
    if (const BaseEvent* piece = this->AnnounceUsualPiece(offset, data, size, result, first)) {
      Base::OnPayload(*piece, false);
      return true;
    }
    return ES::OnData(offset, data, size, result, first);
  }

  bool TakesQuietRun(int64_t offset, uint32_t size, uint8_t firstByte) const override {
    return !this->HasPayloadListeners() && this->GetCursor().TakesEveryBufferFrom(offset) &&
           Base::TakesQuietPayloads(size, firstByte);
  }
  void TakeQuietRun(int64_t offset, const uint8_t* data, uint32_t size, EventResult* result) override {
    this->AnnounceUsualPiece(offset, data, size, result, false);
    Base::TakeQuietPayload(offset, data, size);
  }
};

}  // namespace SPL
