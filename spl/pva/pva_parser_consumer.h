#pragma once
// Turns a unit found by PVAParser into a PVA packet event. The header and
// the event are members, overwritten by the next unit.

#include <cstdint>

#include "spl/base_event_parser.h"
#include "spl/base_parser_consumer.h"
#include "spl/pva/pva_hdr.h"

namespace SPL_PVA {

class PVAParserConsumer : public SPL::BaseParserConsumer {
 public:
  PVAParserConsumer() = default;
  PVAParserConsumer(const PVAParserConsumer&) = delete;
  PVAParserConsumer& operator=(const PVAParserConsumer&) = delete;

  SPL::BaseEvent* CreateEvent(int64_t offset, const uint8_t* data, uint32_t size) override {
    if (!header_.Parse(data, size)) {
      incomplete_ = header_.IsTruncated();
      return nullptr;
    }
    incomplete_ = false;
    event_.Set(offset, data, size, false);
    return &event_;
  }
  void Reset() override { incomplete_ = false; }
  bool IsIncomplete() const override { return incomplete_; }

 private:
  PVAHdr header_;
  SPL::BaseEventParser<PVAHdr> event_{&header_};
  bool incomplete_ = false;
};

}  // namespace SPL_PVA
