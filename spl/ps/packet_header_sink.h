#pragma once
// A listener of a packet container's elementary stream (PSPESStream,
// SSESStream, PVAEStream) that takes each packet's header by a direct,
// typed call instead of through Notify: a PES packet's header then reaches
// it without the listener walk and a dispatch by header tag. Payload pieces
// and every other announcement still come through Notify. The stream calls
// its header sinks after the listeners that hear the header through Notify
// and before it announces the packet's payload.

#include "spl/base_event_parser.h"
#include "spl/base_stream.h"

namespace SPL_PS {

template <class Header>
class PacketHeaderSink {
 public:
  // The header's event as Notify would carry it (state 0), valid only
  // during the call.
  virtual void OnPacketHeader(SPL::BaseStream& stream, const SPL::BaseEventParser<Header>& event) = 0;

 protected:
  ~PacketHeaderSink() = default;
};

}  // namespace SPL_PS
