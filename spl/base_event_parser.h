#pragma once
// An event that carries a parsed header. Streams and listeners tell the
// header type from the event's dynamic type.

#include "spl/base_event.h"

namespace SPL {

template <class Header>
class BaseEventParser : public BaseEvent {
 public:
  explicit BaseEventParser(Header* header = nullptr) : header_(header) {}

  Header* GetHeader() const { return header_; }
  void SetHeader(Header* header) { header_ = header; }

 private:
  Header* header_;
};

}  // namespace SPL
