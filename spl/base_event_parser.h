#pragma once
// An event that carries a parsed header. Streams and listeners tell the
// header type from the event's header tag (HeaderEventOf).

#include "spl/base_event.h"

namespace SPL {

template <class Header>
class BaseEventParser : public BaseEvent {
 public:
  explicit BaseEventParser(Header* header = nullptr) : header_(header) { SetHeaderTag(Tag()); }

  // One address per header class.
  static const void* Tag() { return &kTag; }

  Header* GetHeader() const { return header_; }
  void SetHeader(Header* header) { header_ = header; }

 private:
  static constexpr char kTag = 0;
  Header* header_;
};

// event as the event of a Header, or null when it carries another class of
// header or none.
template <class Header>
BaseEventParser<Header>* HeaderEventOf(BaseEvent* event) {
  return event && event->GetHeaderTag() == BaseEventParser<Header>::Tag() ? static_cast<BaseEventParser<Header>*>(event)
                                                                          : nullptr;
}

}  // namespace SPL
