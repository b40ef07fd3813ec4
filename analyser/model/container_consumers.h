#pragma once
// The consumers of multiplexes. A container consumer describes the
// container's own units: pack headers, system headers and the header of
// every packet, which the container announces before it routes the packet
// to its stream, so packets of streams still being detected (a stream that
// appears after the pre-scan) and of streams of no known format (padding,
// private stream 2) are described too. When the container announces a new
// elementary stream (at the end of its pre-scan, or for a stream found later
// during the parse), the stream that one carries gets the consumer of its
// format (elementary_consumers.h). A transport stream's consumer describes
// every packet and each PAT and PMT it completes, and gives each new PID
// stream a program-stream consumer, which does all this for the PID's PES
// layer.

#include "analyser/model/based_record.h"
#include "analyser/model/container_elements.h"
#include "analyser/model/stream_consumer.h"
#include "analyser/model/ts_elements.h"
#include "analyser/model/ts_table_snapshots.h"
#include "spl/stream_state_helper.h"

namespace SPL_PS {
class PSProgramStream;
}
namespace SPL_SS {
class SSSystemStream;
}
namespace SPL_TS {
class TSPacketHdr;
class TSTransportStream;
}

// A consumer of one multiplex of class Stream: Listen attaches it, and
// Notify answers only that stream, known by address, so the per-unit path
// needs no run-time type check.
template <class Stream>
class CMultiplexConsumer : public CStreamConsumer {
 public:
  using CStreamConsumer::CStreamConsumer;
  void Listen(Stream& stream) {
    stream_ = &stream;
    stream.AddListener(this);
  }

 protected:
  // The stream Listen attached, when source is that one; else null.
  Stream* Source(SPL::StreamStateHelper* source) const;

 private:
  Stream* stream_ = nullptr;
};

// A program stream: the processor's in a program-stream file, or the PES
// layer of a transport-stream PID.
class CPSConsumer : public CMultiplexConsumer<SPL_PS::PSProgramStream> {
 public:
  using CMultiplexConsumer::CMultiplexConsumer;
  void Notify(SPL::StreamStateHelper* source) override;

 private:
  based_record::Bases<CPesHeaderCopy> pesBases_;
};

// An MPEG-1 system stream.
class CSSConsumer : public CMultiplexConsumer<SPL_SS::SSSystemStream> {
 public:
  using CMultiplexConsumer::CMultiplexConsumer;
  void Notify(SPL::StreamStateHelper* source) override;
};

// A transport stream.
class CTSConsumer : public CMultiplexConsumer<SPL_TS::TSTransportStream> {
 public:
  using CMultiplexConsumer::CMultiplexConsumer;
  void Notify(SPL::StreamStateHelper* source) override;

 private:
  // Lists a packet as a word where it can be one, else as a record.
  void EmitPacket(int64_t position, const SPL_TS::TSPacketHdr& h);
  // Lists a table's record naming table's snapshot, which its repeats
  // share.
  template <class Table>
  void EmitTable(element_record::Type type, const Table& table);

  CTSTableSnapshots tables_;
  based_record::Bases<CTSPacketValues> packetBases_;
};
