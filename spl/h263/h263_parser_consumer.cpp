/*
 * Keeps one header and one event and reuses them, so a later call overwrites what an earlier event
 * refers to.
 */
#include "spl/h263/h263_parser_consumer.h"

namespace SPL_H263 {

SPL::BaseEvent* H263ParserConsumer::CreateEvent(int64_t offset, const uint8_t* data, uint32_t size) {
  incomplete_ = false;
  if (!picture_.Parse(data, size)) {
    incomplete_ = picture_.IsTruncated();
    return nullptr;
  }
  pictureEvent_.Set(offset, data, size, false);
  return &pictureEvent_;
}

}  // namespace SPL_H263
