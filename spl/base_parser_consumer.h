#pragma once
// Turns a found unit into a parsed header and the event that carries it.

#include <cstdint>

#include "spl/base_event.h"

namespace SPL {

class BaseParserConsumer {
 public:
  virtual ~BaseParserConsumer() = default;
  // Parses the unit at data (file offset `offset`, `size` bytes to the end of
  // the data) into a member header and returns the member event that carries
  // it, first flag clear; null when the unit does not parse.
  virtual BaseEvent* CreateEvent(int64_t offset, const uint8_t* data, uint32_t size) = 0;
  virtual void Reset() {}
  // After a null CreateEvent: the unit's header runs past the bytes it was
  // given (or needs what follows it to be read right), so more data may
  // complete it. Processors then keep the unit and parse it again when more
  // data has arrived.
  virtual bool IsIncomplete() const { return false; }

  // Set by the processor: nothing will follow the data, or a unit has waited
  // long enough. A header that depends on the bytes after it is then parsed
  // from what is there.
  void SetEndOfInput(bool end) { endOfInput_ = end; }
  bool IsEndOfInput() const { return endOfInput_; }

 private:
  bool endOfInput_ = false;
};

}  // namespace SPL
