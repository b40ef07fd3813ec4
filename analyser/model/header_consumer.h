#pragma once
// A consumer of a stream that announces one header class: each header the
// stream announces in kHeaderState becomes one Element(position, header).
// The audio, sub-picture and packet-header consumers are of this kind.

#include <cstdint>

#include "analyser/model/stream_consumer.h"
#include "spl/base_event.h"
#include "spl/stream_state_helper.h"

template <class Header, class Element, int32_t kHeaderState = 0>
class CHeaderConsumer : public CStreamConsumer {
 public:
  using CStreamConsumer::CStreamConsumer;

  void Notify(SPL::StreamStateHelper* source) override {
    // Packet streams also announce every payload piece; those are skipped
    // before any cast.
    if (!source || !MakesElements() || source->GetState() != kHeaderState) return;
    SPL::BaseEvent* event = source->GetEvent();
    if (!event) return;
    if (const Header* h = HeaderOf<Header>(event)) Emit<Element>(event->GetOffset(), *h);
  }
};
