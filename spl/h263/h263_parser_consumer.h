#pragma once
// Turns a picture start code found by H263Parser into the picture header
// and its event.

#include <cstdint>

#include "spl/base_event_parser.h"
#include "spl/base_parser_consumer.h"
#include "spl/h263/h263_hdr_picture.h"

namespace SPL_H263 {

class H263ParserConsumer : public SPL::BaseParserConsumer {
 public:
  H263ParserConsumer() = default;
  H263ParserConsumer(const H263ParserConsumer&) = delete;
  H263ParserConsumer& operator=(const H263ParserConsumer&) = delete;

  // The event of the picture header at data, or null when it does not parse.
  SPL::BaseEvent* CreateEvent(int64_t offset, const uint8_t* data, uint32_t size) override;
  void Reset() override { incomplete_ = false; }
  bool IsIncomplete() const override { return incomplete_; }

 private:
  H263HdrPicture picture_;
  SPL::BaseEventParser<H263HdrPicture> pictureEvent_{&picture_};
  bool incomplete_ = false;
};

}  // namespace SPL_H263
