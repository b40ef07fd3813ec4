#pragma once
// Listens to a stream and keeps a copy of every announced header with its
// state and offset, for formats whose tests compare headers; and the two
// ways a test runs bytes through a format's processors.

#include <cstdint>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

#include "spl/base_event_parser.h"
#include "spl/base_notify.h"
#include "spl/stream_state_helper.h"
#include "spl/tests/feed.h"

namespace spl_test {

template <class... Headers>
class HeaderRecorder : public SPL::BaseNotify {
 public:
  struct Event {
    int32_t state;
    int64_t offset;
    std::variant<Headers...> header;
  };

  void Notify(SPL::StreamStateHelper* source) override { (Keep<Headers>(source) || ...); }

  // The headers of one type, in order.
  template <class Header>
  std::vector<Header> All() const {
    std::vector<Header> headers;
    for (const Event& e : events)
      if (const auto* h = std::get_if<Header>(&e.header)) headers.push_back(*h);
    return headers;
  }
  template <class Header>
  std::vector<int64_t> Offsets() const {
    std::vector<int64_t> offsets;
    for (const Event& e : events)
      if (std::holds_alternative<Header>(e.header)) offsets.push_back(e.offset);
    return offsets;
  }

  std::vector<Event> events;

 private:
  template <class Header>
  bool Keep(SPL::StreamStateHelper* source) {
    auto* event = dynamic_cast<SPL::BaseEventParser<Header>*>(source->GetEvent());
    if (!event) return false;
    events.push_back({source->GetState(), event->GetOffset(), *event->GetHeader()});
    return true;
  }
};

// A bare elementary stream read as the analysis session reads a file.
template <class Processor, class Recorder>
Recorder RunWhole(const std::vector<uint8_t>& bytes, const FeedOptions& options = {}) {
  Processor processor;
  Recorder recorder;
  processor.GetStream().AddListener(&recorder);
  Feed(processor, bytes.data(), bytes.size(), options);
  return recorder;
}

// Payload handed to an in-place processor in pieces, as a container does.
template <class InPlace, class Recorder>
Recorder RunInPieces(const std::vector<uint8_t>& bytes, const std::function<uint32_t()>& nextPiece,
                     uint32_t capacity = InPlace::kDefaultCapacity) {
  auto processor = std::make_unique<InPlace>(capacity);
  Recorder recorder;
  processor->GetStream().AddListener(&recorder);
  FeedPieces(*processor, bytes.data(), bytes.size(), nextPiece);
  return recorder;
}

}  // namespace spl_test
