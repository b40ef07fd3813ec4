#include "spl/ps/ps_program_stream_parser_consumer.h"

namespace SPL_PS {

SPL::BaseEvent* PSProgramStreamParserConsumer::CreateEvent(int64_t offset, const uint8_t* data, uint32_t size) {
  incomplete_ = false;
  if (!data || size < 4) return nullptr;
  SPL::BaseEvent* event = nullptr;
  // Each header checks its own start code, so dispatching on it gives what
  // trying them in turn would.
  switch (data[3]) {
    case 0xBA:
      if (pack_.Parse(data, size)) event = &packEvent_;
      incomplete_ = pack_.IsTruncated();
      break;
    case 0xBB:
      if (system_.Parse(data, size)) event = &systemEvent_;
      incomplete_ = system_.IsTruncated();
      break;
    default:
      if (pes_.Parse(data, size, true)) {
        // Private streams are routed by their first payload byte: wait for
        // it unless the input ends here.
        if (pes_.IsSubStreamIdMissing() && !IsEndOfInput()) {
          incomplete_ = true;
          return nullptr;
        }
        event = &pesEvent_;
      }
      incomplete_ = pes_.IsTruncated();
      break;
  }
  if (event) event->Set(offset, data, size, false);
  return event;
}

}  // namespace SPL_PS
