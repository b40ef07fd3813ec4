/*
 * Builds the processor for one packet multiplex and answers the pre-scan's questions from its top
 * stream. MakeContainerProcessor picks a Container instance, which owns parser, consumer and
 * stream in one ParserProcessor and takes the index options as it is constructed. Its virtual
 * methods forward to the stream; where the transport stream answers differently they go through an
 * overloaded helper, a template for the other multiplexes and a plain function for the transport
 * stream. A listener has to be attached before EndDetection to hear the final streams announced.
 */
#include "indexbuilder/spl_variant/container_processors.h"

#include <new>
#include <type_traits>

#include "indexbuilder/spl_variant/index_spl_options.h"
#include "spl/parser_processor.h"
#include "spl/ps/ps_program_stream.h"
#include "spl/ps/ps_program_stream_parser.h"
#include "spl/ps/ps_program_stream_parser_consumer.h"
#include "spl/pva/pva_parser.h"
#include "spl/pva/pva_parser_consumer.h"
#include "spl/pva/pva_stream.h"
#include "spl/ss/ss_parser_consumer.h"
#include "spl/ss/ss_system_stream.h"
#include "spl/ts/ts_stream_pid.h"
#include "spl/ts/ts_transport_stream.h"
#include "spl/ts/ts_transport_stream_parser.h"
#include "spl/ts/ts_transport_stream_parser_consumer.h"

namespace SPL_INDEX {

namespace {

// What the packet containers answer themselves.
template <class Stream>
void AppendAnnounced(const Stream& stream, std::vector<SPL::StreamID>& ids) {
  for (const auto& [id, child] : stream.GetAnnouncedStreams()) ids.push_back(id);
}
template <class Stream>
bool IsUnusedIn(const Stream& stream, const SPL::StreamID& id) {
  return stream.IsUnusedStream(id);
}
template <class Stream>
bool IsPreScanCompleteIn(Stream& stream) {
  // The type test comes first, so a program or system stream gives false without being asked. It
  // relies on Stream being deduced without const: const PVAStream would be another type and
  // compare unequal.
  return std::is_same_v<Stream, SPL_PVA::PVAStream> && stream.IsDetected(false);
}

// A transport stream answers for the program streams of its PIDs, in PID
// order.
void AppendAnnounced(const SPL_TS::TSTransportStream& stream, std::vector<SPL::StreamID>& ids) {
  // PIDs whose stream is not a TSStreamPID fail the cast and are skipped. The explicit template
  // argument selects the packet container version for each PID's program stream.
  for (uint32_t pid = 0; pid < SPL_TS::kPIDCount; ++pid)
    if (auto* pidStream = dynamic_cast<SPL_TS::TSStreamPID*>(stream.FindPIDStream(static_cast<uint16_t>(pid))))
      AppendAnnounced<SPL_PS::PSProgramStream>(pidStream->GetProgramStream(), ids);
}
bool IsUnusedIn(const SPL_TS::TSTransportStream& stream, const SPL::StreamID& id) {
  auto* pidStream = dynamic_cast<SPL_TS::TSStreamPID*>(stream.FindPIDStream(static_cast<uint16_t>(id.pid)));
  // The PID counts only in an id marked isTS; without that check an id of another multiplex could
  // match a PID by its number alone.
  return id.isTS && pidStream && pidStream->GetProgramStream().IsUnusedStream(id);
}
// Only video ends the pre-scan: while the tables name none, a later
// version of them may add it.
bool IsPreScanCompleteIn(SPL_TS::TSTransportStream& stream) { return stream.IsVideoDetected(); }

template <class Stream>
bool AwaitsNamedVideoIn(Stream& stream) {
  (void)stream;
  return false;
}
bool AwaitsNamedVideoIn(SPL_TS::TSTransportStream& stream) { return stream.AwaitsNamedVideo(); }

template <class Stream>
bool RestartLateDetectionIn(Stream& stream) {
  (void)stream;
  return false;
}
bool RestartLateDetectionIn(SPL_TS::TSTransportStream& stream) { return stream.RestartLateDetection(); }

template <class Stream>
void FollowOnlyIn(Stream& stream, const SPL::StreamID& id) {
  (void)stream, (void)id;
}
void FollowOnlyIn(SPL_TS::TSTransportStream& stream, const SPL::StreamID& id) {
  // An id without isTS leaves the PID selection as it is.
  if (id.isTS) stream.FollowOnlyPID(id.pid);
}

// The helper overloads above must stay declared before this template. Argument-dependent lookup
// does not search this namespace for the library's stream types, so a transport stream overload
// added further down would be missed and the general template silently used.
template <class Parser, class Consumer, class Stream>
class Container final : public ContainerProcessor {
 public:
  Container() { ApplyIndexOptions(processor_.GetConsumer(), processor_.GetStream()); }

  SPL::ParserProcessorBase& Processor() override { return processor_; }
  void Listen(SPL::BaseNotify* listener) override { processor_.GetStream().AddListener(listener); }
  bool IsDetected(bool any) override { return processor_.GetStream().IsDetected(any); }
  bool IsPreScanComplete() override { return IsPreScanCompleteIn(processor_.GetStream()); }
  bool AwaitsNamedVideo() override { return AwaitsNamedVideoIn(processor_.GetStream()); }
  void EndDetection() override { processor_.GetStream().ResetDetection(); }
  bool RestartLateDetection() override { return RestartLateDetectionIn(processor_.GetStream()); }
  void FollowOnly(const SPL::StreamID& id) override { FollowOnlyIn(processor_.GetStream(), id); }
  std::vector<SPL::StreamID> GetAnnouncedStreams() const override {
    std::vector<SPL::StreamID> ids;
    AppendAnnounced(Top(), ids);
    return ids;
  }
  bool IsUnusedStream(const SPL::StreamID& id) const override { return IsUnusedIn(Top(), id); }

  SPL::ParserProcessor<Parser, Consumer, Stream>& Library() { return processor_; }

 private:
  const Stream& Top() const {
    // GetStream is reached through a const_cast, but the result leaves as a const reference, so
    // the const methods cannot change the stream through it.
    return const_cast<SPL::ParserProcessor<Parser, Consumer, Stream>&>(processor_).GetStream();
  }

  SPL::ParserProcessor<Parser, Consumer, Stream> processor_;
};

using ProgramStream =
    Container<SPL_PS::PSProgramStreamParser, SPL_PS::PSProgramStreamParserConsumer, SPL_PS::PSProgramStream>;
using SystemStream = Container<SPL_PS::PSProgramStreamParser, SPL_SS::SSParserConsumer, SPL_SS::SSSystemStream>;
using PvaStream = Container<SPL_PVA::PVAParser, SPL_PVA::PVAParserConsumer, SPL_PVA::PVAStream>;
using TransportStream = Container<SPL_TS::TSTransportStreamParser, SPL_TS::TSTransportStreamParserConsumer,
                                  SPL_TS::TSTransportStream>;

std::unique_ptr<ContainerProcessor> MakeTransportStream(uint8_t packetSize) {
  // Held by its concrete type, since Library() is not part of the ContainerProcessor interface.
  std::unique_ptr<TransportStream> made(new (std::nothrow) TransportStream());
  if (!made) return nullptr;
  // Consumer and parser are each told the packet size, and both must get the same value before any
  // data is read.
  made->Library().GetConsumer().SetPacketSize(packetSize);
  made->Library().GetParser().SetPacketSize(packetSize);
  return made;
}

}  // namespace

std::unique_ptr<ContainerProcessor> MakeContainerProcessor(E_Container container, uint8_t packetSize) {
  switch (container) {
    case E_Container::ProgramStream: return std::unique_ptr<ContainerProcessor>(new (std::nothrow) ProgramStream());
    case E_Container::SystemStream: return std::unique_ptr<ContainerProcessor>(new (std::nothrow) SystemStream());
    case E_Container::PVA: return std::unique_ptr<ContainerProcessor>(new (std::nothrow) PvaStream());
    case E_Container::TransportStream: return MakeTransportStream(packetSize);
  }
  // Reached only by a value outside the enumeration, so null does not always mean that memory ran
  // out.
  return nullptr;
}

}  // namespace SPL_INDEX
