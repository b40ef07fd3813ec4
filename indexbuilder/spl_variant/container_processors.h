#pragma once
// The index builder's processors for packet multiplexes (program stream and
// bare PES, MPEG-1 system stream, PVA, transport stream): the parsing
// library's containers with the index builder's option set
// (index_spl_options.h) applied, behind one small interface for the
// pre-scan: the analyzer listens to the top container, asks whether its
// streams are detected and then turns the detecting streams into the final
// ones.

#include <cstdint>
#include <memory>
#include <vector>

#include "spl/base_notify.h"
#include "spl/parser_processor_base.h"
#include "spl/stream_id.h"

namespace SPL_INDEX {

class ContainerProcessor {
 public:
  virtual ~ContainerProcessor() = default;

  virtual SPL::ParserProcessorBase& Processor() = 0;
  // The top container announces its packets and new streams to listener.
  virtual void Listen(SPL::BaseNotify* listener) = 0;
  // With any: at least one stream's format is known; without: every stream
  // seen so far has its format (and there is one).
  virtual bool IsDetected(bool any) = 0;
  // The pre-scan may stop before its byte bound: every stream is known (PVA,
  // whose two streams come at once), or, in a transport stream, its tables
  // are complete and every video PID is detected. Program and system
  // streams always scan to the bound: a stream may start late.
  virtual bool IsPreScanComplete() = 0;
  // The pre-scan goes on past its byte bound: no video is detected and the
  // tables of a transport stream name a video stream that has had no
  // packet yet, which may come late.
  virtual bool AwaitsNamedVideo() = 0;
  // The detecting streams become their final streams, which are announced.
  virtual void EndDetection() = 0;
  // Streams found only after their first packets had been passed over (a
  // transport stream whose first tables were damaged or lost) that are not
  // detected yet: their detection starts over. Whether there was one: the
  // caller then reads the file again from its start, so they are detected
  // from their first packet.
  virtual bool RestartLateDetection() = 0;
  // From now on only the packets of stream id (and those the multiplex
  // itself needs) are read; the others are passed over at their headers.
  // Only the transport stream does so: the other multiplexes read the
  // packet headers of every stream anyway.
  virtual void FollowOnly(const SPL::StreamID& id) = 0;
  // The final streams announced so far, by id.
  virtual std::vector<SPL::StreamID> GetAnnouncedStreams() const = 0;
  // A stream id whose format is known but gets no stream (its packets are
  // passed over).
  virtual bool IsUnusedStream(const SPL::StreamID& id) const = 0;
};

enum class E_Container : int32_t { ProgramStream, SystemStream, PVA, TransportStream };

// Null when memory runs out. packetSize: the transport stream's (188, 192
// or 204, as its probe found); the other containers ignore it.
std::unique_ptr<ContainerProcessor> MakeContainerProcessor(E_Container container, uint8_t packetSize = 188);

}  // namespace SPL_INDEX
