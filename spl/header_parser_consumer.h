#pragma once
// The parser consumer of a format whose units all carry one kind of header
// (an audio frame header): parses the unit into the member header and
// returns the member event, or null. A header cut by the end of the data is
// reported as incomplete, so the processor offers the unit again with more
// bytes behind it.

#include <cstdint>

#include "spl/base_event_parser.h"
#include "spl/base_parser_consumer.h"

namespace SPL {

template <class Header>
class HeaderParserConsumer : public BaseParserConsumer {
 public:
  HeaderParserConsumer() = default;
  // The event points at the member header.
  HeaderParserConsumer(const HeaderParserConsumer&) = delete;
  HeaderParserConsumer& operator=(const HeaderParserConsumer&) = delete;

  BaseEvent* CreateEvent(int64_t offset, const uint8_t* data, uint32_t size) override {
    incomplete_ = false;
    if (!header_.Parse(data, size)) {
      incomplete_ = header_.IsTruncated();
      return nullptr;
    }
    event_.Set(offset, data, size, false);
    return &event_;
  }
  void Reset() override { incomplete_ = false; }
  bool IsIncomplete() const override { return incomplete_; }

 private:
  Header header_;
  BaseEventParser<Header> event_{&header_};
  bool incomplete_ = false;
};

}  // namespace SPL
