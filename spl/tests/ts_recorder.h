#pragma once
// Listens to a transport stream as the analysis session's consumers do and
// keeps what it heard: every packet, the tables, the PID streams with what
// each one's PES layer announced (a MuxRecorder per PID), and a runner that
// drives a transport-stream processor through a pre-scan and the parse.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "spl/base_notify.h"
#include "spl/parser_processor.h"
#include "spl/ps/ps_program_stream.h"
#include "spl/tests/feed.h"
#include "spl/tests/mux_recorder.h"
#include "spl/ts/ts_table_pat.h"
#include "spl/ts/ts_table_pmt.h"
#include "spl/ts/ts_transport_stream.h"
#include "spl/ts/ts_transport_stream_parser.h"
#include "spl/ts/ts_transport_stream_parser_consumer.h"

namespace spl_test {

using TSProcessor = SPL::ParserProcessor<SPL_TS::TSTransportStreamParser, SPL_TS::TSTransportStreamParserConsumer,
                                         SPL_TS::TSTransportStream>;

struct TsPacketRecord {
  int64_t offset = 0;
  uint16_t pid = 0;
  int32_t counter = 0;
  bool unitStart = false;
  uint8_t headerLength = 0;
  bool hasPCR = false;
  int64_t pcr = 0;
  uint16_t pcrExtension = 0;
};

struct PidRecord {
  uint16_t program = 0;
  int32_t streamType = 0;
  int32_t kind = 0;
  std::unique_ptr<MuxRecorder> pes;  // what the PID's program stream announced
};

class TsRecorder : public SPL::BaseNotify {
 public:
  void Notify(SPL::StreamStateHelper* source) override;
  // Forgets the packets, tables and PES packets heard (before the parse that
  // follows a pre-scan); the PID streams and their streams stay.
  void ClearUnits();
  // The offset of the packet (sync byte) that holds the byte at offset.
  int64_t PacketOf(int64_t offset) const;

  std::vector<TsPacketRecord> packets;
  std::vector<SPL_TS::TSTablePAT> pats;
  std::vector<SPL_TS::TSTablePMT> pmts;
  std::map<uint16_t, PidRecord> pids;
  // PID streams in the order they were announced.
  std::vector<uint16_t> announced;
};

// For listeners that follow a transport stream down to its final streams:
// listens to the program stream of each new PID stream, and when that
// program stream announces a stream, returns it (its GetNewStream() is the
// stream). Null for every other notification.
SPL_PS::PSProgramStream* FollowToFinalStream(SPL::StreamStateHelper* source, SPL::BaseNotify* listener);

// Drives a processor as the session does: the first `prescan` bytes, the end
// of detection, then the whole file from the start. The recorder listens
// from the start.
void RunTsSessionLike(TSProcessor& processor, const std::vector<uint8_t>& file, TsRecorder& recorder,
                      const FeedOptions& options = {}, size_t prescan = SIZE_MAX);

}  // namespace spl_test
