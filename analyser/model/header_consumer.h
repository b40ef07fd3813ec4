#pragma once
// A consumer of a stream that announces one header class: each header the
// stream announces in kHeaderState becomes one Element(position, header),
// or, for an element HeaderRecord names a record for, that record. The
// audio, sub-picture and packet-header consumers are of this kind.

#include <cstdint>
#include <type_traits>

#include "analyser/model/stream_consumer.h"
#include "spl/base_event.h"
#include "spl/stream_state_helper.h"

// Specialised for an element listed as a record: its type and the copy of
// the header the record holds (Copy(header)).
template <class Element>
struct HeaderRecord {};

template <class Element>
concept HasHeaderRecord = requires { HeaderRecord<Element>::kType; };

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
    const Header* h = HeaderOf<Header>(event);
    if (!h) return;
    if constexpr (HasHeaderRecord<Element>)
      EmitRecord(HeaderRecord<Element>::kType, event->GetOffset(), {}, bases_, *h);
    else
      Emit<Element>(event->GetOffset(), *h);
  }

 private:
  struct NoBases {};
  template <class E>
  struct BasesOf {
    using Type = NoBases;
  };
  template <HasHeaderRecord E>
  struct BasesOf<E> {
    using Type = based_record::Bases<typename HeaderRecord<E>::Copy>;
  };
  [[no_unique_address]] typename BasesOf<Element>::Type bases_;
};
