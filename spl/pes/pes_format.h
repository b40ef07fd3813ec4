#pragma once
// How the PES payload detector knows a format: its probe, run over buffered
// payload, and the processor that parses the format's payload once the
// probe has recognised it. Each format has one slot in pes_format_slots.h.
//
// A probe takes part through Detect(data, size) or, when it has no such
// form, Detect(data, size, strict) in the lenient mode; one that offers
// GetResumePos() lets the detector drop the buffered bytes before that
// position after a failed attempt.

#include <cstdint>

#include "spl/base_stream_detector.h"
#include "spl/parser_processor_in_place.h"

namespace SPL {

// A format found in the payload's bytes: probe, then a stream over
// ParserProcessorInPlace<Parser, Consumer, Stream>.
template <class ProbeType, class Parser, class Consumer, class Stream>
struct PESFormat {
  using Probe = ProbeType;
  using Processor = ParserProcessorInPlace<Parser, Consumer, Stream>;
  static constexpr bool kBuilt = true;
  static constexpr bool kPerPacket = false;
};

// A format recognised from the start of each packet's payload (AES3): the
// probe's Detect(data, size, first) sees every packet start and IsStable()
// says when it holds. Its stream is a plain elementary stream.
template <class ProbeType>
struct PESPacketFormat {
  using Probe = ProbeType;
  static constexpr bool kBuilt = true;
  static constexpr bool kPerPacket = true;
};

// The probe of a format whose parser is not built yet: it recognises nothing.
class PendingProbe : public BaseStreamDetector {
 public:
  bool Detect(const uint8_t* data, uint32_t size) {
    (void)data, (void)size;
    return false;
  }
};

// The slot of a format whose parser is not built yet.
struct PESFormatPending {
  using Probe = PendingProbe;
  static constexpr bool kBuilt = false;
  static constexpr bool kPerPacket = false;
};

// Runs a probe over buffered payload: in its own default mode, or lenient
// when it must be told.
template <class Probe>
bool RunProbe(Probe& probe, const uint8_t* data, uint32_t size) {
  if constexpr (requires { probe.Detect(data, size); }) return probe.Detect(data, size);
  else return probe.Detect(data, size, false);
}

// Where the probe wants the buffered data kept from after its last run;
// null when it does not say.
template <class Probe>
const uint8_t* ResumePosition(const Probe& probe) {
  if constexpr (requires { probe.GetResumePos(); }) return probe.GetResumePos();
  else return nullptr;
}

}  // namespace SPL
