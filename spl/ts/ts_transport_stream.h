#pragma once
// The MPEG-2 transport stream (ISO/IEC 13818-1 2.4.3): announces every
// packet, collects the PAT and PMTs (TSTableSupervisor) and announces them,
// and feeds the payload of each elementary-stream PID a PMT lists with a
// supported stream_type to the PID's stream (TSStreamPID), which takes the
// PES layer from there.
//
// Listeners: state TransportStream_Packet carries each packet's
// BaseEventParser<TSPacketHdr> (a TSPacketSink gets the packet by a direct
// call instead, just before the listeners that hear packets are walked); on TransportStream_NewPIDStream,
// GetNewPIDStream() is the new PID stream (a TSStreamPID: listen to its
// GetProgramStream() for the PES level); TransportStream_PAT and
// TransportStream_PMT carry a BaseEventParser of the table, valid only
// during the call.
//
// The session pre-scans until IsDetected(false) (every PMT of the PAT is
// known and every PID it lists has found its format) and then calls
// ResetDetection; PID streams made later detect their format as their
// payload comes. The options (TSOptions, set before the first packet) choose
// the stream types that get a PID stream, the PES rules of those streams and
// how long detection waits for a missing PMT.

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <span>
#include <vector>

#include "spl/base_event_parser.h"
#include "spl/base_stream.h"
#include "spl/event_result.h"
#include "spl/stream_state.h"
#include "spl/ts/ts_packet_hdr.h"
#include "spl/ts/ts_packet_sink.h"
#include "spl/ts/ts_stream_pid.h"
#include "spl/ts/ts_table_supervisor.h"
#include "spl/zero_pair_presence.h"

namespace SPL_TS {

enum E_TransportStreamState : int32_t {
  TransportStream_Packet = 0,        // BaseEventParser<TSPacketHdr>
  TransportStream_NewPIDStream = 4,  // no event; GetNewPIDStream() is the stream
  TransportStream_PAT = 5,           // BaseEventParser<TSTablePAT>, offset 0, no data
  TransportStream_PMT = 6,           // BaseEventParser<TSTablePMT>, offset 0, no data
};

class TSTransportStream : public SPL::BaseStream,
                          public SPL::BaseEventConsumer,
                          public SPL::StreamState<E_TransportStreamState>,
                          public TSTableSupervisor {
 public:
  TSTransportStream() = default;
  // Releases the PID streams still linked (a stream that is not released
  // itself, such as a member or a local).
  ~TSTransportStream() override;

  // A listener that is a TSPacketSink is also told each packet directly.
  // Sinks are neither added nor removed from within an OnTsPacket.
  void AddListener(SPL::BaseNotify* listener) override;
  void RemoveListener(SPL::BaseNotify* listener) override;

  // A PID stream being released: its map entries go.
  void RemoveChild(SPL::BaseRelation* child) override;
  // End of input: every PID stream, in PID order.
  void Flush() override;

  // A packet event goes to OnPacket; other events are ignored.
  bool OnEvent(SPL::BaseEvent* event, SPL::EventResult* result) override;
  // Forgets the continuity counters, the partly collected sections and the
  // PID streams' partly seen PES packets; tables and streams stay.
  void Reset() override;

  // any: at least one PID stream knows its format. Without: the PAT, the
  // PMT of each of its programs and a stream for every supported PID they
  // list are there (AllStreamsFound), and every PID stream knows its format.
  virtual bool IsDetected(bool any);
  // any: there is a PID stream. Without: the PAT is there, and for each of
  // its programs the PMT, with a stream for every supported PID it lists. A
  // program whose PMT has not come is passed over once the options' PMT
  // grace has run out.
  virtual bool AllStreamsFound(bool any) const;
  // AllStreamsFound(false), there is a PID stream of a video stream type,
  // and every such stream knows its format: a user that follows video
  // need not wait for the other PIDs.
  bool IsVideoDetected();
  // No video PID stream knows its format (nor has announced it), and the
  // tables name one that has had no PES packet yet: a user that follows
  // video goes on looking for it (its first packet may come late, after a
  // long stretch of other PIDs).
  bool AwaitsNamedVideo();
  // Ends every PID stream's detection (its final streams are announced on
  // its program stream); PID streams made later detect as they go.
  virtual void ResetDetection();
  // Announces a PID stream made from a PMT.
  virtual void OnNewPIDStream(TSStreamPIDBase* stream);
  // PID streams made only after packets of their PID had come (the tables
  // before them were damaged or lost, so the PID was learned late) whose
  // format is still unknown: their detection starts over, for a caller
  // that reads the file again from its start. Whether there was one; each
  // PID is answered for once.
  bool RestartLateDetection();
  // Announces, checks the counter and routes one packet; claims the packet
  // size.
  bool OnPacket(SPL::BaseEventParser<TSPacketHdr>* event, SPL::EventResult* result);
  // The packets that follow one OnPacket read, while they come in sync: from
  // data on, each one that starts with a sync byte and has `needed` bytes
  // and its whole size from there is read as the finder and OnPacket would
  // read it, without a search and the consumer's event each (the stream's
  // own event carries it where it is announced). A packet of a PID not
  // followed is passed over right after its PID. Stops before a packet whose
  // header does not parse. Returns the bytes read.
  uint32_t ReadFollowingUnits(int64_t offset, const uint8_t* data, uint32_t size, uint32_t needed);
  // A new PID stream, adopted; null when it cannot be made.
  virtual TSStreamPIDBase* CreatePIDStream(uint16_t pid, uint16_t programNumber, uint8_t streamType, int32_t kind);
  // The stream_types of the options' set (E_StreamTypeSet).
  virtual bool IsSupportedStreamType(uint8_t streamType, const TSTablePMTDescriptors& descriptors) const;

  void OnPAT(TSTablePAT* pat) override;
  void OnPMT(TSTablePMT* pmt) override;

  // From now on only pid's packets and those of the tables are read; the
  // packets of every other PID are passed over at their header, without
  // being announced (a user that follows one elementary stream). kEveryPID,
  // the default: every packet is read.
  static constexpr uint32_t kEveryPID = 0xFFFFFFFF;
  void FollowOnlyPID(uint32_t pid) { followedPID_ = pid; }

  TSStreamPIDBase* GetNewPIDStream() const { return newPIDStream_; }
  // The PID stream of pid, or null.
  TSStreamPIDBase* FindPIDStream(uint16_t pid) const { return pidStreams_[pid & 0x1FFF]; }
  // The stream for a PID a PMT lists with a supported stream_type, made
  // and announced; null otherwise (also for PIDs below 16, the null PID and
  // table PIDs).
  TSStreamPIDBase* CreatePIDStreamFromPMT(uint16_t pid);
  // 0: in order (or the PID's first packet, or a null packet); 1: the
  // counter jumped, or repeated on a payload that differs from the PID's
  // previous one (a splice or a lost run of 16 packets: new data); 2: a
  // repeated packet (same counter and the same payload bytes as the PID's
  // previous payload, the duplicate a multiplexer may send), or a packet
  // without payload whose counter stays. payload: the packet's payload
  // bytes (empty for a packet without payload).
  // Inline: once per packet.
  int32_t CheckContinuity(const TSPacketHdr& header, std::span<const uint8_t> payload = {}) {
    return CheckContinuity(header.GetPID(), header.GetContinuityCounter(), header.HasPayload(), payload);
  }
  int32_t CheckContinuity(uint16_t pid, int32_t counter, bool hasPayload, std::span<const uint8_t> payload) {
    if (pid == kNullPID) return 0;
    const int32_t old = counters_[pid];
    counters_[pid] = static_cast<int8_t>(counter);
    bool samePayload = true;
    if (hasPayload) {
      const uint16_t slot = lastPayloadSlots_[pid];
      LastPayload* last = slot != 0 ? &lastPayloads_[slot - 1] : nullptr;
      // The usual packet, within a block: a new counter, and the PID's last
      // payload still in the block; this one is remembered where it lies.
      if (last && last->at && deferCopies_ && old != counter && !payload.empty()) {
        last->size = static_cast<uint8_t>(std::min(payload.size(), sizeof last->bytes));
        last->at = payload.data();
      } else {
        samePayload = RememberPayload(pid, old == counter, payload);
      }
    }
    if (old < 0) return 0;
    if (old == counter) return samePayload ? 2 : 1;
    return ((old + 1) & 0x0F) != counter ? 1 : 0;
  }
  // The processor's bracket around each block of the caller's bytes it
  // runs: meanwhile the payloads CheckContinuity is given stay valid, so
  // each PID's last one is remembered where it lies and copied once when
  // the block ends, not at every packet. Outside it every payload is copied.
  void BeginCallerData() { deferCopies_ = true; }
  void EndCallerData();

 private:
  // The PID stream of an MPEG-4 systems PID whose ES descriptor is known;
  // null before the object descriptor stream has given it.
  TSStreamPIDBase* CreateSLPIDStream(uint16_t pid, uint16_t programNumber, uint8_t streamType);
  // The descriptor kind hint of a PMT entry (E_ESKind, or none).
  int32_t KindOf(const TSTablePMTDescriptors& descriptors) const;
  // Whether a PMT entry names a supported stream type.
  bool IsSupportedEntry(const TSTablePMT::Entry& entry) const;
  // ReadPacket of ReadFollowingUnits' usual packet (ContinuesWithPayloadOnly),
  // its fields taken from its bytes: the header is not read back after the
  // sinks' calls. Whether the packet started or went on with a quiet run.
  [[gnu::always_inline]] inline bool ReadUsualPacket(int64_t offset, const uint8_t* packet, uint32_t size,
                                                     uint32_t packetSize);
  // A run of the usual packets of one PID whose payloads hold no unit of its
  // stream (TSStreamPIDBase::TakesQuietRun) or are only counted by it
  // (CountableBytes): each packet is announced and counted as ReadPacket
  // does, and its payload left for the PID stream to take with the run's
  // last one. Only sinks run between them.
  struct QuietRun {
    TSStreamPIDBase* stream = nullptr;  // null: no run
    uint16_t pid = 0;
    uint16_t slot = 0;  // the PID's in lastPayloads_
    int64_t offset = 0;  // the last payload's
    const uint8_t* payload = nullptr;
    // A counted run (TSStreamPIDBase::CountsQuietRuns): its payloads are
    // not searched, but the bytes the stream counts bound it.
    bool counted = false;
    uint32_t countable = 0;  // the bytes still countable after the last payload
    uint32_t payloads = 0;   // of a counted run
    // The last payload's size: a usual one's, or that of the stuffed
    // packet a searched run ended on (EndsRunStuffed).
    uint32_t size = kTSPacketSize - 4;
    uint8_t firstByte = 0;  // the run's first payload's
  };
  static constexpr uint32_t kUsualPayload = kTSPacketSize - 4;
  // ReadUsualPacket's quiet payload starting a run, counted as
  // CheckContinuity counts it; false, with nothing done but the end of
  // another PID's run, for any other. A packet of the run's PID that comes
  // here is one ReadRestOfQuietRun did not take: it goes on with the run no
  // more.
  bool TakesQuietly(uint16_t pid, int32_t counter, int64_t payloadOffset, const uint8_t* payload) {
    if (run_.stream && run_.pid == pid) return false;
    EndQuietRun();
    const TSStreamPIDBase* stream = pidStreams_[pid];
    return stream && stream->MayTakeQuietRuns() && StartsQuietRun(pid, counter, payloadOffset, payload);
  }
  [[gnu::noinline]] bool StartsQuietRun(uint16_t pid, int32_t counter, int64_t payloadOffset, const uint8_t* payload);
  // The packets from data + at on that go on with the run, told to the
  // sinks alone, in one call once they end: one test of the header's bytes
  // each instead of the whole reading. What StartsQuietRun asked of the
  // run's first payload holds still (the PID, its stream and its tables
  // change only with other packets, which end the run), but the counter and
  // the bytes. Returns where the first packet not taken lies. offsetOfData:
  // the file offset of a byte less its address; end: the end of the bytes.
  const uint8_t* ReadRestOfQuietRun(int64_t offsetOfData, const uint8_t* packet, const uint8_t* end, uint32_t needed);
  // Its loop, for a counted run or a searched one; kAvx2: the search's test
  // in line, which only a caller built for AVX2 may ask.
  template <bool kCounted, bool kAvx2>
  [[gnu::always_inline]] inline const uint8_t* ReadRestOfRun(int64_t offsetOfData, const uint8_t* packet,
                                                             const uint8_t* end, uint32_t needed);
  // The loop made for each kind of run.
  [[gnu::noinline]] const uint8_t* ReadRestOfCountedRun(int64_t offsetOfData, const uint8_t* packet,
                                                        const uint8_t* end, uint32_t needed);
  [[gnu::noinline]] const uint8_t* ReadRestOfSearchedRun(int64_t offsetOfData, const uint8_t* packet,
                                                         const uint8_t* end, uint32_t needed);
#if defined(__SSE2__)
  [[gnu::noinline]] __attribute__((target("avx2"))) const uint8_t* ReadRestOfSearchedRunAvx2(
      int64_t offsetOfData, const uint8_t* packet, const uint8_t* end, uint32_t needed);
#endif
  // Whether a searched run whose last payload is at payload may end on
  // packet, which goes on with it but for an adaptation field that only
  // stuffs (no flags set): ReadPacket would do nothing with the field, and
  // its shorter payload is as quiet as the run's.
  [[gnu::noinline]] bool EndsRunStuffed(int64_t offsetOfData, const uint8_t* packet, const uint8_t* payload) const;
  // The run's last packet, that stuffed one: told to the sinks and counted
  // as ReadPacket would, its payload now the run's last.
  [[gnu::noinline]] void TakeStuffedPacket(int64_t offsetOfData, const uint8_t* packet, const uint8_t* end);
  // The run's last payload goes to its PID stream; before any other packet
  // is read, and before ReadFollowingUnits returns (the payloads are the
  // caller's).
  void EndQuietRun() {
    if (run_.stream) TakeQuietRun();
  }
  [[gnu::noinline]] void TakeQuietRun();
  // ReadFollowingUnits' every other packet (a unit start, an adaptation
  // field, no payload): parsed whole and read, after the run it ends.
  [[gnu::always_inline]] inline void ReadAnyPacket(int64_t offset, const uint8_t* packet, uint32_t size);
  // The sinks told of a packet, then the listeners that hear packets.
  void AnnounceToSinks(int64_t offset, const TSPacketHdr& header, SPL::BaseEventParser<TSPacketHdr>* event) {
    TellSinks(offset, header);
    AnnouncePacket(TransportStream_Packet, event);
  }
  // The sinks told of the count packets of a run from first on, stride
  // bytes apart, as TellSinks of each in turn would tell them.
  void TellSinksOfRun(int64_t offsetOfData, const uint8_t* first, uint32_t count, uint32_t stride) {
    if (soleSink_)
      soleSink_->OnTsPackets(offsetOfData + reinterpret_cast<intptr_t>(first), first, stride, count, readHeader_);
    else
      TellEverySinkOfRun(offsetOfData, first, count, stride);
  }
  // Several sinks (or none): each packet to all of them in turn.
  [[gnu::noinline]] void TellEverySinkOfRun(int64_t offsetOfData, const uint8_t* first, uint32_t count,
                                            uint32_t stride);
  void TellSinks(int64_t offset, const TSPacketHdr& header) {
    if (soleSink_) {
      soleSink_->OnTsPacket(offset, header);
    } else {
      for (size_t i = 0; i < packetSinks_.size(); ++i) packetSinks_[i]->OnTsPacket(offset, header);
    }
  }
  // A packet of a table PID: its section collected, and its PID stream (if
  // any) given the payload once a section parses.
  [[gnu::noinline]] void ReadTablePacket(TSStreamPIDBase* stream, int64_t payloadOffset,
                                         const SPL::BaseEventParser<TSPacketHdr>& event);
  // OnPacket past the claim and the followed PID's test: size bytes from the
  // packet's sync byte at data. event: the packet's, or null when none was
  // made (the header is then readHeader_, and readEvent_ becomes the event).
  // In line in both callers: ReadFollowingUnits runs it once per packet, with
  // the header and the null event known.
  [[gnu::always_inline]] inline void ReadPacket(const TSPacketHdr& header, int64_t offset, const uint8_t* data,
                                                uint32_t size, SPL::BaseEventParser<TSPacketHdr>* event);

  QuietRun run_;
  std::vector<TSPacketSink*> packetSinks_;
  // The sink when there is exactly one (the usual case), else null.
  TSPacketSink* soleSink_ = nullptr;
  // The packets ReadFollowingUnits reads: their size (OnPacket's last
  // claim), header and, when one is needed, event.
  uint8_t packetSize_ = 0;
  TSPacketHdr readHeader_;
  SPL::BaseEventParser<TSPacketHdr> readEvent_{&readHeader_};
  std::array<TSStreamPIDBase*, kPIDCount> pidStreams_{};
  // Last continuity_counter per PID; -1 before the PID's first packet.
  std::array<int8_t, kPIDCount> counters_ = MakeCounters();
  // Each PID's last payload, to tell a duplicate packet from new data under
  // a repeated counter; a slot is made for a PID at its first payload. A
  // copy: the packet's bytes are the caller's and gone after the call.
  struct LastPayload {
    // Within a block of the caller's bytes: the payload there, not yet
    // copied into bytes; else null.
    const uint8_t* at = nullptr;
    uint8_t size = 0;
    uint8_t bytes[kTSPacketSize - 4];
  };
  // Index into lastPayloads_ (inline: once per packet).
  uint16_t LastPayloadSlotOf(uint16_t pid) {
    const uint16_t slot = lastPayloadSlots_[pid];
    return slot != 0 ? static_cast<uint16_t>(slot - 1) : NewLastPayloadSlot(pid);
  }
  uint16_t NewLastPayloadSlot(uint16_t pid);
  // CheckContinuity's every other payload: remembered in the PID's slot
  // (made now if need be), copied outside a block. repeated: the counter
  // stayed, and the bytes are compared. Whether they are the same.
  bool RememberPayload(uint16_t pid, bool repeated, std::span<const uint8_t> payload);
  std::array<uint16_t, kPIDCount> lastPayloadSlots_{};  // 1 + index into lastPayloads_; 0: none yet
  std::vector<LastPayload> lastPayloads_;
  // Slots whose payload is still in the caller's block.
  std::vector<uint16_t> uncopiedSlots_;
  bool deferCopies_ = false;
  // PIDs whose payload packets no PMT made a stream for, until the next PMT.
  std::bitset<kPIDCount> unlisted_;
  // A bit of unlisted_ may be set (a PMT clears 1 KB only then).
  bool anyUnlisted_ = false;
  // PIDs whose payload packets came before any PMT listed them, and the
  // PID streams later made for such PIDs.
  std::bitset<kPIDCount> passedOver_;
  std::vector<uint16_t> latePIDs_;
  TSStreamPIDBase* newPIDStream_ = nullptr;
  uint32_t followedPID_ = kEveryPID;
  bool detectionEnded_ = false;

  static std::array<int8_t, kPIDCount> MakeCounters() {
    std::array<int8_t, kPIDCount> counters;
    counters.fill(-1);
    return counters;
  }
};

}  // namespace SPL_TS
