#pragma once
// The consumers of multiplexes. When a program stream or an MPEG-1 system
// stream announces a new elementary stream (the end of its pre-scan, or a
// stream found later during the parse), the consumer of the format that
// stream carries is attached to it (elementary_consumers.h). Their own
// elements (pack, system header and packet headers) join with the container
// element descriptions.

#include "analyser/model/stream_consumer.h"
#include "spl/stream_state_helper.h"

class CPSConsumer : public CStreamConsumer {
 public:
  using CStreamConsumer::CStreamConsumer;
  void Notify(SPL::StreamStateHelper* source) override;
};

class CSSConsumer : public CStreamConsumer {
 public:
  using CStreamConsumer::CStreamConsumer;
  void Notify(SPL::StreamStateHelper* source) override;
};
