/*
 * Turns transport stream packets into announcements, tables and payloads handed to one stream per
 * PID. OnPacket reads one packet and records its size, which ReadFollowingUnits then uses as the
 * stride through a block. Both tell the sinks and listeners first, then check the PID's counter,
 * then route the payload to section collection or to the entry in pidStreams_. Consecutive plain
 * packets of one PID can form a quiet run, kept in run_, of which the stream gets just the last
 * payload; a run must end before another packet's payload is delivered. PMTs create the streams,
 * and the detection queries at the end walk them.
 */
#include "spl/ts/ts_transport_stream.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "spl/es_kind.h"
#include "spl/ts/ts_stream_pid_sl.h"

namespace SPL_TS {

namespace {
// A null stream gives null, as dynamic_cast does, so callers can pass empty entries of pidStreams_
// unchecked.
SPL::BaseRelation* NodeOf(TSStreamPIDBase* stream) { return dynamic_cast<SPL::BaseRelation*>(stream); }
// GetPIDClass() == PIDClass_Data without the call: neither a reserved PID
// below 16 (PAT and CAT among them) nor the null PID.
bool IsDataPID(uint16_t pid) { return pid >= 16 && pid != kNullPID; }

// Whether a usual payload (184 bytes) holds a zero pair; kAvx2: for the
// loop built for AVX2, in which it is compiled in line instead of called.
template <bool kAvx2>
bool UsualPayloadHoldsZeroPair(const uint8_t* payload) {
  return SPL::HasZeroPairIn<kTSPacketSize - 4>(payload);
}
#if defined(__SSE2__)
// Carries the AVX2 target itself because a function can be compiled in line only where its caller
// has the same instructions enabled; ReadRestOfSearchedRunAvx2 is that caller.
template <>
__attribute__((target("avx2"))) inline bool UsualPayloadHoldsZeroPair<true>(const uint8_t* payload) {
  return SPL::zero_pair_presence::AnyAvx2(payload, payload + (kTSPacketSize - 4));
}
#endif
}  // namespace

TSTransportStream::~TSTransportStream() {
  // Collected before any release: releasing a stream comes back through RemoveChild, which clears
  // entries of pidStreams_, so the second loop walks a list that this does not touch.
  std::vector<SPL::BaseRelation*> children;
  for (TSStreamPIDBase* stream : pidStreams_)
    if (SPL::BaseRelation* node = NodeOf(stream)) children.push_back(node);
  for (SPL::BaseRelation* child : children) child->Release();
}

void TSTransportStream::AddListener(SPL::BaseNotify* listener) {
  StreamStateHelper::AddListener(listener);
  auto* sink = dynamic_cast<TSPacketSink*>(listener);
  // A sink added twice is kept once, so that it does not hear the same packet twice.
  if (sink && std::find(packetSinks_.begin(), packetSinks_.end(), sink) == packetSinks_.end())
    packetSinks_.push_back(sink);
  // Worked out again at each change of the list. TellSinks trusts it: non-null means one direct
  // call, null means packetSinks_ is walked, be it empty or of several.
  soleSink_ = packetSinks_.size() == 1 ? packetSinks_.front() : nullptr;
}

void TSTransportStream::RemoveListener(SPL::BaseNotify* listener) {
  StreamStateHelper::RemoveListener(listener);
  // The cast reads the listener's dynamic type, so the listener must still be a whole object when
  // it is removed.
  if (auto* sink = dynamic_cast<TSPacketSink*>(listener))
    packetSinks_.erase(std::remove(packetSinks_.begin(), packetSinks_.end(), sink), packetSinks_.end());
  soleSink_ = packetSinks_.size() == 1 ? packetSinks_.front() : nullptr;
}

void TSTransportStream::RemoveChild(SPL::BaseRelation* child) {
  // Compared as BaseRelation pointers, since the child arrives as that base and its address need
  // not equal the TSStreamPIDBase one.
  for (TSStreamPIDBase*& stream : pidStreams_)
    if (stream && NodeOf(stream) == child) stream = nullptr;
  if (newPIDStream_ && NodeOf(newPIDStream_) == child) newPIDStream_ = nullptr;
  BaseStream::RemoveChild(child);
}

void TSTransportStream::Flush() {
  for (TSStreamPIDBase* stream : pidStreams_)
    if (stream) stream->Flush();
}

bool TSTransportStream::OnEvent(SPL::BaseEvent* event, SPL::EventResult* result) {
  if (auto* packet = SPL::HeaderEventOf<TSPacketHdr>(event)) return OnPacket(packet, result);
  return false;
}

void TSTransportStream::Reset() {
  for (TSStreamPIDBase* stream : pidStreams_)
    if (stream) stream->Reset();
  // Back to -1, which no 4-bit counter equals: the next packet of each PID counts as in order, and
  // the payloads remembered from before the reset are not compared with it.
  counters_ = MakeCounters();
  ResetSections();
}

bool TSTransportStream::RememberPayload(uint16_t pid, bool repeated, std::span<const uint8_t> payload) {
  // A repeated counter means a duplicate only when the bytes repeat too;
  // spliced streams restart their counters and may meet on the same value.
  const uint16_t slot = LastPayloadSlotOf(pid);
  // Taken only after the slot is known: making a new slot can grow lastPayloads_ and move its
  // elements, which would leave an earlier reference dangling.
  LastPayload& last = lastPayloads_[slot];
  const size_t size = std::min(payload.size(), sizeof last.bytes);
  // Stays true for a counter that moved on; CheckContinuity reads the result only when the counter
  // repeats.
  bool samePayload = true;
  if (repeated) {
    // The previous payload lies in the caller's block if it came in this one, else in the slot's
    // own copy.
    const uint8_t* previous = last.at ? last.at : last.bytes;
    samePayload = last.size == size && (size == 0 || std::memcmp(payload.data(), previous, size) == 0);
  }
  last.size = static_cast<uint8_t>(size);
  if (deferCopies_ && size != 0) {
    // A non-null pointer means the slot is listed already, so a PID with a thousand packets in a
    // block is normally listed once and copied once.
    if (!last.at) uncopiedSlots_.push_back(slot);
    last.at = payload.data();
  } else {
    // Also reached by an empty payload within a block. The slot may then still be listed in
    // uncopiedSlots_, and EndCallerData passes over it by its null pointer.
    last.at = nullptr;
    if (size != 0) std::memcpy(last.bytes, payload.data(), size);
  }
  return samePayload;
}

// Must run while the block's bytes are still there: it is the last moment at which the pointers
// into them can be turned into copies.
void TSTransportStream::EndCallerData() {
  for (const uint16_t slot : uncopiedSlots_) {
    LastPayload& last = lastPayloads_[slot];
    // Nothing left to copy: an empty payload cleared the pointer, or the slot was listed twice and
    // its first turn has copied it.
    if (!last.at) continue;
    std::memcpy(last.bytes, last.at, last.size);
    last.at = nullptr;
  }
  uncopiedSlots_.clear();
  deferCopies_ = false;
}

// The map holds index + 1 so that 0 can mean no slot. The first PID to come stores 1 and gets
// index 0 back.
uint16_t TSTransportStream::NewLastPayloadSlot(uint16_t pid) {
  lastPayloads_.push_back(LastPayload{});
  lastPayloadSlots_[pid] = static_cast<uint16_t>(lastPayloads_.size());
  return static_cast<uint16_t>(lastPayloads_.size() - 1);
}

bool TSTransportStream::OnPacket(SPL::BaseEventParser<TSPacketHdr>* event, SPL::EventResult* result) {
  const TSPacketHdr& header = *event->GetHeader();
  // Claimed before the PID is tested, so that a packet passed over is still skipped whole.
  result->consumed = header.packet_size;
  packetSize_ = header.packet_size;
  // A packet passed over leaves counters_ as it was. Table PIDs are read even so, because streams
  // are made from what they carry.
  if (followedPID_ != kEveryPID && header.GetPID() != followedPID_ && !IsTablePID(header.GetPID())) return true;
  ReadPacket(header, event->GetOffset(), event->GetData(), event->GetSize(), event);
  return true;
}

uint32_t TSTransportStream::ReadFollowingUnits(int64_t offset, const uint8_t* data, uint32_t size, uint32_t needed) {
  const uint32_t packetSize = packetSize_;
  // No packet has been claimed by OnPacket yet, so there is no stride; with 0 the loop below would
  // never advance.
  if (packetSize == 0) return 0;
  readHeader_.packet_size = packetSize;
  // A packet that runs past the data is the processor's to skip.
  needed = std::max(needed, static_cast<uint32_t>(packetSize));
  uint32_t at = 0;
  // The subtraction cannot wrap: at grows by whole packets that were known to fit, so it never
  // passes size.
  while (size - at >= needed && data[at] == kSyncByte) {
    const uint8_t* packet = data + at;
    // A field longer than a packet holds makes the header fail: the
    // finder's search takes over from there.
    if (!TSPacketHdr::FieldFits(packet)) break;
    const uint16_t pid = TSPacketHdr::PIDOf(packet);
    if (followedPID_ == kEveryPID || pid == followedPID_ || IsTablePID(pid)) {
      if (TSPacketHdr::ContinuesWithPayloadOnly(packet)) {
        // True means that the packet started a quiet run, and the run's own loop takes over from
        // the next packet; at then jumps to the first packet it left.
        if (ReadUsualPacket(offset + at, packet, size - at, packetSize)) {
          // One constant turns any address in the block into a file offset. With data at address
          // 1000 and offset 5000 it is 4000, so the packet at address 1188 lies at 5188.
          const int64_t offsetOfData = offset - reinterpret_cast<intptr_t>(data);
          at = static_cast<uint32_t>(ReadRestOfQuietRun(offsetOfData, packet + packetSize, data + size, needed) - data);
          continue;
        }
      } else {
        ReadAnyPacket(offset + at, packet, size - at);
      }
    }
    at += packetSize;
  }
  EndQuietRun();
  return at;
}

bool TSTransportStream::ReadUsualPacket(int64_t offset, const uint8_t* packet, uint32_t size, uint32_t packetSize) {
  readHeader_.ParsePayloadOnly(packet);
  readEvent_.Set(offset, packet, size, false);
  const uint16_t pid = TSPacketHdr::PIDOf(packet);
  const int32_t counter = packet[3] & 0x0F;
  // Told before the counter is checked, so sinks and listeners hear duplicate packets too, though
  // their payloads go no further.
  AnnounceToSinks(offset, readHeader_, &readEvent_);
  constexpr uint32_t kHeader = 4;
  // A quiet payload is a full 184 bytes, which a packet shorter than 188 bytes does not hold.
  if (packetSize >= kTSPacketSize && TakesQuietly(pid, counter, offset + kHeader, packet + kHeader)) return true;
  // TakesQuietly leaves a run of this same PID open. It has to end here, or the stream would get
  // this payload before the run's earlier one.
  EndQuietRun();
  // Bytes past 188 are not payload: with packets of 204 bytes the end is 188, and 184 bytes are
  // compared for a duplicate.
  const uint32_t payloadEnd = std::min(std::min(size, packetSize), kTSPacketSize);
  std::span<const uint8_t> payloadBytes;
  if (payloadEnd > kHeader) payloadBytes = {packet + kHeader, payloadEnd - kHeader};
  const int32_t continuity = CheckContinuity(pid, counter, true, payloadBytes);
  // A duplicate stops here, ahead of the tables as well, so a repeated packet adds no bytes to a
  // section.
  if (continuity == 2) return false;
  TSStreamPIDBase* stream = pidStreams_[pid];
  if (IsTablePID(pid)) {
    ReadTablePacket(stream, offset + kHeader, readEvent_);
    return false;
  }
  if (!IsDataPID(pid)) return false;
  if (!stream) {
    stream = CreatePIDStreamFromPMT(pid);
    if (!stream) return false;
  }
  stream->OnPayload(offset + kHeader, packet + kHeader, kTSPacketSize - kHeader, continuity == 1);
  return false;
}

bool TSTransportStream::StartsQuietRun(uint16_t pid, int32_t counter, int64_t payloadOffset, const uint8_t* payload) {
  // CheckContinuity's usual packet: in order, the PID's last payload still
  // in the block. Listeners that hear packets could look at anything.
  if (!deferCopies_ || HasPacketListeners() || IsTablePID(pid) || !IsDataPID(pid)) return false;
  const int32_t old = counters_[pid];
  // The counter wraps at 16: after 15 the next in order is 0. A PID not seen before has -1 and
  // starts no run.
  if (old < 0 || ((old + 1) & 0x0F) != counter) return false;
  const uint16_t slot = lastPayloadSlots_[pid];
  if (slot == 0) return false;
  LastPayload& last = lastPayloads_[slot - 1];
  TSStreamPIDBase* stream = pidStreams_[pid];
  // With the last payload still in the block, the slot is already listed in uncopiedSlots_, so the
  // run need only move its pointer. A PID's first payload in each block therefore takes the
  // ordinary way.
  if (!last.at || !stream) return false;
  const bool counted = stream->CountsQuietRuns();
  uint32_t countable = 0;
  if (counted) {
    countable = stream->CountableBytes(payloadOffset);
    if (countable < kUsualPayload) return false;
    // The rest is the budget for the packets to come. Of 500 countable bytes the first payload
    // leaves 316, the second 132, and the third no longer fits and ends the run.
    countable -= kUsualPayload;
  } else if (!stream->TakesQuietRun(payloadOffset, kUsualPayload, payload[0]) ||
             SPL::HasZeroPairIn<kUsualPayload>(payload)) {
    return false;
  }
  // Past every test, so a refused payload has changed nothing and CheckContinuity can still count
  // it.
  counters_[pid] = static_cast<int8_t>(counter);
  last.size = static_cast<uint8_t>(kUsualPayload);
  last.at = payload;
  // Starts at one payload, this one. Its first byte is kept because EndsRunStuffed has to ask the
  // stream again about the run with a shorter last payload.
  run_ = QuietRun{stream,    pid, static_cast<uint16_t>(slot - 1), payloadOffset, payload, counted, countable, 1,
                  kUsualPayload, payload[0]};
  return true;
}

const uint8_t* TSTransportStream::ReadRestOfQuietRun(int64_t offsetOfData, const uint8_t* packet, const uint8_t* end,
                                                     uint32_t needed) {
  // Too few bytes for another packet. This also keeps end - needed from falling before packet in
  // the loop.
  if (end - packet < static_cast<ptrdiff_t>(needed)) return packet;
  if (run_.counted) return ReadRestOfCountedRun(offsetOfData, packet, end, needed);
#if defined(__SSE2__)
  // The AVX2 loop may run only where the chosen form says so; its instructions would fault on a
  // processor that lacks them.
  if (SPL::prefix_scan::kChosenForm == SPL::prefix_scan::Form::kAvx2)
    return ReadRestOfSearchedRunAvx2(offsetOfData, packet, end, needed);
#endif
  return ReadRestOfSearchedRun(offsetOfData, packet, end, needed);
}

const uint8_t* TSTransportStream::ReadRestOfCountedRun(int64_t offsetOfData, const uint8_t* packet,
                                                       const uint8_t* end, uint32_t needed) {
  return ReadRestOfRun<true, false>(offsetOfData, packet, end, needed);
}

const uint8_t* TSTransportStream::ReadRestOfSearchedRun(int64_t offsetOfData, const uint8_t* packet,
                                                        const uint8_t* end, uint32_t needed) {
  return ReadRestOfRun<false, false>(offsetOfData, packet, end, needed);
}

#if defined(__SSE2__)
const uint8_t* TSTransportStream::ReadRestOfSearchedRunAvx2(int64_t offsetOfData, const uint8_t* packet,
                                                            const uint8_t* end, uint32_t needed) {
  return ReadRestOfRun<false, true>(offsetOfData, packet, end, needed);
}
#endif

// The loop moves locals alone, and the header, event, counter, slot and run are written once after
// it, from the last packet taken. Sinks are told then too, so none of them sees the state halfway.
template <bool kCounted, bool kAvx2>
const uint8_t* TSTransportStream::ReadRestOfRun(int64_t offsetOfData, const uint8_t* packet, const uint8_t* end,
                                                uint32_t needed) {
  // Listeners that hear packets could look at anything; the sinks, told of
  // the run's packets once it ends, add none.
  if (HasPacketListeners()) return packet;
  // Few values live across the loop: the counter is taken from the packet
  // before, the offsets from the places.
  const uint8_t* const lastPacket = end - needed;
  const uint8_t* const first = packet;
  const uint32_t stride = packetSize_;
  const uint8_t* payload = run_.payload;
  uint32_t countable = run_.countable;
  const uint8_t* stuffed = nullptr;
  for (; packet <= lastPacket; packet += stride) {
    // Payloads start 4 bytes into a packet, so payload[-1] is the previous packet's fourth byte.
    // If that is 0x1F, adding 1 and keeping four bits gives 0, the counter wanted next.
    if (packet[0] != kSyncByte || TSPacketHdr::PIDOf(packet) != run_.pid ||
        ((payload[-1] + 1) & 0x0F) != (packet[3] & 0x0F))
      break;
    if (!TSPacketHdr::ContinuesWithPayloadOnly(packet)) {
      // The PES packet's last packet mostly stuffs: the run ends on it.
      if (!kCounted && EndsRunStuffed(offsetOfData, packet, payload)) {
        // Only noted here: the plain packets before it must be told to the sinks and recorded
        // first.
        stuffed = packet;
        // Moves the returned place past the stuffed packet, so that ReadFollowingUnits does not
        // read it a second time.
        packet += stride;
      }
      break;
    }
    if constexpr (kCounted) {
      // Only the bytes the stream counts bound a counted run.
      if (countable < kUsualPayload) break;
      countable -= kUsualPayload;
    } else {
      // The run's payloads hold no zero pair: only where they meet is new.
      if ((payload[kUsualPayload - 1] == 0 && packet[4] == 0) || UsualPayloadHoldsZeroPair<kAvx2>(packet + 4)) break;
    }
    // Moved only once a packet has passed every test, so after the loop it marks the last one
    // taken.
    payload = packet + 4;
  }
  // Equal pointers mean that no plain packet followed the run's first, which ReadUsualPacket has
  // already told and counted.
  if (payload != run_.payload) {
    const uint8_t* const last = payload - 4;
    // Both ends count: with a stride of 188, a last packet 376 bytes after the first makes 376 /
    // 188 + 1 = 3 packets.
    TellSinksOfRun(offsetOfData, first, static_cast<uint32_t>((last - first) / stride) + 1, stride);
    // The run's first packet left the header's other fields as
    // ParsePayloadOnly leaves them, and the stream's state as AnnouncePacket
    // does.
    readHeader_.pid_bits = static_cast<uint16_t>(last[1] << 8 | last[2]);
    readHeader_.control_bits = last[3];
    readEvent_.Set(offsetOfData + reinterpret_cast<intptr_t>(last), last, static_cast<uint32_t>(end - last), false);
    counters_[run_.pid] = static_cast<int8_t>(last[3] & 0x0F);
    // The slot's size stays as StartsQuietRun set it, since each of these payloads has the usual
    // length.
    lastPayloads_[run_.slot].at = payload;
    run_.offset = offsetOfData + reinterpret_cast<intptr_t>(payload);
    run_.payload = payload;
    if constexpr (kCounted) {
      // The budget spent gives the number of payloads: from 316 down to 132 is 184 bytes, one more
      // payload.
      run_.payloads += (run_.countable - countable) / kUsualPayload;
      run_.countable = countable;
    }
  }
  if (!kCounted && stuffed) TakeStuffedPacket(offsetOfData, stuffed, end);
  return packet;
}

bool TSTransportStream::EndsRunStuffed(int64_t offsetOfData, const uint8_t* packet, const uint8_t* payload) const {
  // No unit start, a field and a payload; the field's flags (when it has
  // any bytes) all clear.
  if ((packet[1] & 0x40) != 0 || (packet[3] & 0x30) != 0x30) return false;
  const uint32_t fieldLength = packet[4];
  // A field of length 0 has no flags byte, and packet[5] is then already payload, so it is looked
  // at only for longer fields.
  if (fieldLength != 0 && packet[5] != 0) return false;
  // The stream's finder keeps an 8-byte tail: a payload must be longer.
  constexpr uint32_t kShortest = 9;
  // Keeps the size below from wrapping. The longest field let through is 184 - 1 - 9 = 174 bytes,
  // which leaves a payload of exactly 9.
  if (fieldLength > kUsualPayload - 1 - kShortest) return false;
  // Past the 4 header bytes, the length byte and the field itself.
  const uint8_t* const stuffedPayload = packet + 5 + fieldLength;
  const uint32_t size = kUsualPayload - 1 - fieldLength;
  // A zero pair can also form across the join, from the last byte of the run's payload and the
  // first of this one, which searching either alone would miss.
  if ((payload[kUsualPayload - 1] == 0 && stuffedPayload[0] == 0) ||
      SPL::HasZeroPair(stuffedPayload, stuffedPayload + size))
    return false;
  return run_.stream->TakesQuietRun(offsetOfData + reinterpret_cast<intptr_t>(stuffedPayload), size, run_.firstByte);
}

void TSTransportStream::TakeStuffedPacket(int64_t offsetOfData, const uint8_t* packet, const uint8_t* end) {
  // As ReadAnyPacket reads it: the whole header told, the payload the run's
  // last.
  const int64_t offset = offsetOfData + reinterpret_cast<intptr_t>(packet);
  readHeader_.ParseStuffed(packet);
  readEvent_.Set(offset, packet, static_cast<uint32_t>(end - packet), false);
  TellSinks(offset, readHeader_);
  const uint32_t headerLength = readHeader_.GetHeaderLength();
  const uint8_t* const payload = packet + headerLength;
  counters_[run_.pid] = static_cast<int8_t>(packet[3] & 0x0F);
  LastPayload& last = lastPayloads_[run_.slot];
  last.at = payload;
  // Shorter than usual, so the size is stored with the pointer, here and in run_: a header of 20
  // bytes leaves 168. EndCallerData copies by the one, TakeQuietRun passes on the other.
  last.size = static_cast<uint8_t>(kTSPacketSize - headerLength);
  run_.offset = offset + headerLength;
  run_.payload = payload;
  run_.size = kTSPacketSize - headerLength;
}

void TSTransportStream::TellEverySinkOfRun(int64_t offsetOfData, const uint8_t* first, uint32_t count,
                                           uint32_t stride) {
  const int64_t offset = offsetOfData + reinterpret_cast<intptr_t>(first);
  // The sinks are looked at again for each packet, and with none the loop ends at once.
  for (uint32_t i = 0; i < count && !packetSinks_.empty(); ++i) {
    const uint8_t* packet = first + static_cast<size_t>(i) * stride;
    // The run's loop parsed no headers, so the fields that differ between its packets are filled
    // in before each call; the others stay from the run's first packet.
    readHeader_.pid_bits = static_cast<uint16_t>(packet[1] << 8 | packet[2]);
    readHeader_.control_bits = packet[3];
    TellSinks(offset + static_cast<int64_t>(i) * stride, readHeader_);
  }
}

void TSTransportStream::TakeQuietRun() {
  TSStreamPIDBase* stream = run_.stream;
  // Cleared before the stream is called, so that ending the run again from within that call finds
  // none and the payload is not delivered twice.
  run_.stream = nullptr;
  if (run_.counted)
    stream->TakeCountedRun(run_.offset, run_.payload, kUsualPayload, run_.payloads);
  else
    stream->TakeQuietRun(run_.offset, run_.payload, run_.size);
}

void TSTransportStream::ReadAnyPacket(int64_t offset, const uint8_t* packet, uint32_t size) {
  EndQuietRun();
  readHeader_.ParseWhole(packet);
  ReadPacket(readHeader_, offset, packet, size, nullptr);
}

void TSTransportStream::ReadTablePacket(TSStreamPIDBase* stream, int64_t payloadOffset,
                                        const SPL::BaseEventParser<TSPacketHdr>& event) {
  const uint8_t* payload = nullptr;
  uint32_t payloadSize = 0;
  // The stream gets a payload only when ProcessSection succeeds, always as a start with the
  // discontinuity flag set, whatever the counter said.
  if (ProcessSection(event, &payload, &payloadSize) && stream)
    stream->OnPayloadStart(payloadOffset, payload, payloadSize, true);
}

void TSTransportStream::ReadPacket(const TSPacketHdr& header, int64_t offset, const uint8_t* data, uint32_t size,
                                   SPL::BaseEventParser<TSPacketHdr>* event) {
  if (!event) {
    readEvent_.Set(offset, data, size, false);
    event = &readEvent_;
  }
  AnnounceToSinks(offset, header, event);
  // Read once: the stores below are of bytes, which the compiler lets alias
  // the header.
  const uint16_t pid = header.GetPID();
  const bool hasPayload = header.HasPayload();
  const bool unitStart = header.GetPayloadUnitStartIndicator() != 0;
  const uint32_t headerLength = header.GetHeaderLength();
  const uint32_t packetBytes = std::min<uint32_t>(size, header.packet_size);
  // Held to the bytes at hand and to 188, so that what follows the packet proper, as in 192-byte
  // packets, cannot make two duplicates look different.
  const uint32_t payloadEnd = std::min<uint32_t>(packetBytes, kTSPacketSize);
  std::span<const uint8_t> payloadBytes;
  // Stays empty when the header reaches the end of the bytes, which also keeps the subtraction
  // from wrapping.
  if (hasPayload && payloadEnd > headerLength) payloadBytes = {data + headerLength, payloadEnd - headerLength};
  const int32_t continuity = CheckContinuity(header, payloadBytes);
  if (continuity == 2) return;
  const bool discontinuity = continuity == 1;
  TSStreamPIDBase* stream = pidStreams_[pid];
  const int64_t payloadOffset = offset + headerLength;

  if (IsTablePID(pid)) {
    ReadTablePacket(stream, payloadOffset, *event);
    return;
  }
  // A packet without payload has been announced and counted by now, but it makes no stream.
  if (!IsDataPID(pid) || !hasPayload) return;
  if (!stream) {
    stream = CreatePIDStreamFromPMT(pid);
    if (!stream) return;
  }
  // The payload runs to 188 bytes after the sync byte, whatever the packet
  // size.
  if (headerLength >= kTSPacketSize) return;
  const uint8_t* payload = data + headerLength;
  // Cannot wrap, as the test above leaves headerLength below 188.
  const uint32_t payloadSize = kTSPacketSize - headerLength;
  if (unitStart)
    stream->OnPayloadStart(payloadOffset, payload, payloadSize, discontinuity);
  else
    stream->OnPayload(payloadOffset, payload, payloadSize, discontinuity);
}

namespace {

// 0xEA counts as video here although IsLibraryStreamType refuses it; IsIndexerStreamType takes it
// when the VC1 descriptor is there.
bool IsVideoStreamType(int32_t streamType) {
  return streamType == 0x01 || streamType == 0x02 || streamType == 0x10 || streamType == 0x1B || streamType == 0xEA;
}

bool IsLibraryStreamType(uint8_t streamType, const TSTablePMTDescriptors& descriptors) {
  switch (streamType) {
    case 0x01:
    case 0x02:
    case 0x03:
    case 0x04:
    case 0x0F:
    case 0x10:
    case 0x12:
    case 0x13:
    case 0x1B:
    case 0x81:
      return true;
    // Accepted only with a descriptor, and the two sets differ: an entry with just
    // PMTDescriptor_DVBSubtitling passes here and fails in IsIndexerStreamType, while one with
    // just PMTDescriptor_AC3Descriptor does the reverse.
    case 0x06:
      return descriptors.Has(PMTDescriptor_BSSD) || descriptors.Has(PMTDescriptor_AC3) ||
             descriptors.Has(PMTDescriptor_DVBSubtitling);
    default:
      return false;
  }
}

// The MPEG-4 systems types (0x12, 0x13) are not among them: their SL
// packets are not read here.
bool IsIndexerStreamType(uint8_t streamType, const TSTablePMTDescriptors& descriptors) {
  switch (streamType) {
    case 0x01:
    case 0x02:
    case 0x03:
    case 0x04:
    case 0x0F:
    case 0x10:
    case 0x11:
    case 0x1B:
    case 0x81:
      return true;
    case 0x06:
      return descriptors.Has(PMTDescriptor_BSSD) || descriptors.Has(PMTDescriptor_AC3) ||
             descriptors.Has(PMTDescriptor_AC3Descriptor) || descriptors.Has(PMTDescriptor_MPEG4Audio);
    case 0xEA:
      return descriptors.Has(PMTDescriptor_VC1);
    default:
      return false;
  }
}

}  // namespace

bool TSTransportStream::IsSupportedStreamType(uint8_t streamType, const TSTablePMTDescriptors& descriptors) const {
  // The option admits both types whichever set is chosen; without it the indexer's set refuses
  // them.
  if (GetOptions().mpeg4SystemsStreams && (streamType == 0x12 || streamType == 0x13)) return true;
  return GetOptions().streamTypes == E_StreamTypeSet::Indexer ? IsIndexerStreamType(streamType, descriptors)
                                                             : IsLibraryStreamType(streamType, descriptors);
}

bool TSTransportStream::IsSupportedEntry(const TSTablePMT::Entry& entry) const {
  TSTablePMTDescriptors descriptors;
  descriptors.Parse(entry.descriptors.data(), static_cast<uint32_t>(entry.descriptors.size()));
  return IsSupportedStreamType(entry.stream_type, descriptors);
}

int32_t TSTransportStream::KindOf(const TSTablePMTDescriptors& descriptors) const {
  if (GetOptions().streamTypes == E_StreamTypeSet::Library) {
    // The first match wins, so the order is the ranking: an entry with both the AC3 and the BSSD
    // descriptor is AC3.
    if (descriptors.Has(PMTDescriptor_AC3)) return SPL::ESKind_AC3;
    if (descriptors.Has(PMTDescriptor_BSSD)) return SPL::ESKind_AES3;
    if (descriptors.Has(PMTDescriptor_DVBSubtitling)) return SPL::ESKind_DVBSubtitle;
    return SPL::ESKind_None;
  }
  // The descriptor that names the coded format outranks the ones that name
  // a carriage (subtitles, SMPTE 302M, a registration).
  if (descriptors.Has(PMTDescriptor_MPEG4Audio)) return SPL::ESKind_AAC;
  if (descriptors.Has(PMTDescriptor_AC3Descriptor)) return SPL::ESKind_AC3;
  if (descriptors.Has(PMTDescriptor_VC1)) return SPL::ESKind_VC1;
  if (descriptors.Has(PMTDescriptor_AC3)) return SPL::ESKind_AC3;
  if (descriptors.Has(PMTDescriptor_BSSD)) return SPL::ESKind_AES3;
  if (descriptors.Has(PMTDescriptor_DVBSubtitling)) return SPL::ESKind_DVBSubtitle;
  return SPL::ESKind_None;
}

TSStreamPIDBase* TSTransportStream::CreatePIDStreamFromPMT(uint16_t pid) {
  pid &= 0x1FFF;
  // PAT, CAT, the reserved PIDs and null packets carry no elementary
  // stream, nor do the PIDs of tables (object descriptor sections).
  if (pid < 16 || pid == kNullPID || IsTablePID(pid) || unlisted_[pid]) return nullptr;
  const TSTablePMT::Entry* entry = FindPMTEntry(pid);
  TSTablePMTDescriptors descriptors;
  if (entry) descriptors.Parse(entry->descriptors.data(), static_cast<uint32_t>(entry->descriptors.size()));
  if (!entry || !IsSupportedStreamType(entry->stream_type, descriptors)) {
    // Remembers the refusal, so that later packets of this PID skip the search and the descriptor
    // parsing until OnPMT clears the bits.
    unlisted_[pid] = true;
    anyUnlisted_ = true;
    // Only for a PID that no PMT lists. One listed with an unsupported type is known in time, so
    // it does not count as late.
    if (!entry) passedOver_[pid] = true;
    return nullptr;
  }
  TSStreamPIDBase* stream = CreatePIDStream(pid, FindProgramOfPID(pid), entry->stream_type, KindOf(descriptors));
  // A failed creation leaves unlisted_ clear, so the PID's next payload tries again; an SL stream
  // whose ES descriptor comes later is made that way.
  if (stream) OnNewPIDStream(stream);
  return stream;
}

TSStreamPIDBase* TSTransportStream::CreatePIDStream(uint16_t pid, uint16_t programNumber, uint8_t streamType,
                                                    int32_t kind) {
  if (GetOptions().mpeg4SystemsStreams && (streamType == 0x12 || streamType == 0x13))
    return CreateSLPIDStream(pid, programNumber, streamType);
  auto* stream = new (std::nothrow) TSStreamPID(pid, programNumber, streamType, kind);
  if (!stream) return nullptr;
  stream->SetStreamID(SPL::StreamID(programNumber, 0, 0, pid, true), streamType, kind);
  stream->SetPESRules(GetOptions().detection, GetOptions().checkPESHeaderFields);
  // TakesQuietly asks for this permission before it starts a run; without it every payload is
  // delivered singly.
  stream->SetMayTakeQuietRuns(true);
  // Detection has already been ended for the other streams, so one made now has to find its format
  // as its payload comes.
  if (detectionEnded_) stream->SetLateDetection(true);
  AddChild(stream);
  return stream;
}

TSStreamPIDBase* TSTransportStream::CreateSLPIDStream(uint16_t pid, uint16_t programNumber, uint8_t streamType) {
  const TSTablePMT::Entry* entry = FindPMTEntry(pid);
  uint16_t esId = 0;
  if (!entry || !FindSLDescriptorESID(*entry, &esId)) return nullptr;
  const SPL_MPEG4::MPEG4DescriptorES* es = GetSection14496().FindES(esId);
  if (!es) return nullptr;
  // Built with the type mapped from the ES descriptor, while SetStreamID below gets the
  // stream_type from the PMT.
  auto* stream = new (std::nothrow) TSStreamPIDSL(pid, programNumber, SLMappedStreamType(*es), *es);
  if (!stream) return nullptr;
  stream->SetStreamID(SPL::StreamID(programNumber, 0, 0, pid, true), streamType, 0);
  stream->SetLate(detectionEnded_);
  AddChild(stream);
  return stream;
}

void TSTransportStream::OnNewPIDStream(TSStreamPIDBase* stream) {
  // Entered before the announcement, so a listener can already find the stream with FindPIDStream.
  pidStreams_[stream->GetPID() & 0x1FFF] = stream;
  // Packets of this PID went by before a PMT listed it; RestartLateDetection works through this
  // list.
  if (passedOver_[stream->GetPID() & 0x1FFF]) latePIDs_.push_back(stream->GetPID() & 0x1FFF);
  newPIDStream_ = stream;
  Announce(TransportStream_NewPIDStream, nullptr);
}

void TSTransportStream::OnPAT(TSTablePAT* pat) {
  TSTableSupervisor::OnPAT(pat);
  SPL::BaseEventParser<TSTablePAT> event(pat);
  event.Set(0, nullptr, 0, false);
  Announce(TransportStream_PAT, &event);
}

void TSTransportStream::OnPMT(TSTablePMT* pmt) {
  TSTableSupervisor::OnPMT(pmt);
  // The new table may list PIDs refused before. This has to precede the loop, or
  // CreatePIDStreamFromPMT would turn them away again.
  if (anyUnlisted_) unlisted_.reset();
  anyUnlisted_ = false;
  // Made before the table is announced, so the TransportStream_NewPIDStream calls for its PIDs
  // come ahead of TransportStream_PMT.
  for (const TSTablePMT::Entry& entry : pmt->entries)
    if (!pidStreams_[entry.elementary_PID]) CreatePIDStreamFromPMT(entry.elementary_PID);
  SPL::BaseEventParser<TSTablePMT> event(pmt);
  event.Set(0, nullptr, 0, false);
  Announce(TransportStream_PMT, &event);
}

bool TSTransportStream::AllStreamsFound(bool any) const {
  const bool some = std::any_of(pidStreams_.begin(), pidStreams_.end(), [this](TSStreamPIDBase* stream) {
    // A PID that became a table PID after its stream was made carries no PES.
    return stream && !IsTablePID(stream->GetPID());
  });
  if (!some) return false;
  if (any) return true;
  if (!GetPAT().IsValid()) return false;
  // A grace of 0 waits for a missing PMT without limit. With 10, the program is passed over once
  // GetMostPMTSections() reaches 11.
  const uint32_t grace = GetOptions().pmtGraceSections;
  for (const TSTablePAT::Program& program : GetPAT().programs) {
    // In a PAT, program number 0 gives the network PID and not a PMT, so there is nothing to wait
    // for.
    if (program.program_number == 0) continue;
    const auto it = GetProgramPMTs().find(program.program_number);
    if (it == GetProgramPMTs().end()) {
      // The other PMTs keep coming: this one is not going to.
      if (grace != 0 && GetMostPMTSections() > grace) continue;
      return false;
    }
    for (const TSTablePMT::Entry& entry : it->second->entries)
      if (!IsTablePID(entry.elementary_PID) && !pidStreams_[entry.elementary_PID] && IsSupportedEntry(entry))
        return false;
  }
  return true;
}

bool TSTransportStream::IsDetected(bool any) {
  // Also guarantees at least one stream that is not a table's, so that all below is not true
  // merely for want of streams.
  if (!AllStreamsFound(any)) return false;
  bool one = false;
  bool all = true;
  for (TSStreamPIDBase* stream : pidStreams_) {
    if (!stream || IsTablePID(stream->GetPID())) continue;
    const bool detected = stream->IsDetected(any);
    one |= detected;
    all &= detected;
  }
  return any ? one : all;
}

bool TSTransportStream::IsVideoDetected() {
  if (!AllStreamsFound(false)) return false;
  bool video = false;
  for (TSStreamPIDBase* stream : pidStreams_) {
    if (!stream || IsTablePID(stream->GetPID()) || !IsVideoStreamType(stream->GetStreamType())) continue;
    if (!stream->IsDetected(false)) return false;
    video = true;
  }
  return video;
}

bool TSTransportStream::AwaitsNamedVideo() {
  bool awaited = false;
  for (TSStreamPIDBase* stream : pidStreams_) {
    if (!stream || IsTablePID(stream->GetPID()) || !IsVideoStreamType(stream->GetStreamType())) continue;
    auto* pes = dynamic_cast<TSStreamPID*>(stream);
    // One video stream with a known or announced format settles the answer for all of them, even
    // if another was already found waiting.
    if (stream->IsDetected(true) || (pes && !pes->GetProgramStream().GetAnnouncedStreams().empty())) return false;
    // A stream with something under detection has had data and is not awaited. A video stream that
    // is no TSStreamPID never counts as awaited.
    awaited |= pes && pes->GetProgramStream().GetDetectingStreams().empty();
  }
  return awaited;
}

bool TSTransportStream::RestartLateDetection() {
  bool any = false;
  for (uint16_t pid : latePIDs_) {
    // Null when the stream has been released since or is of another class; such a PID is skipped
    // and still leaves the list.
    auto* stream = dynamic_cast<TSStreamPID*>(pidStreams_[pid]);
    if (!stream || stream->IsDetected(true)) continue;
    stream->RestartDetection();
    any = true;
  }
  latePIDs_.clear();
  return any;
}

void TSTransportStream::ResetDetection() {
  // Set before the loop, so that a stream made while the others announce their final streams
  // already gets late detection. Reset does not clear it.
  detectionEnded_ = true;
  for (TSStreamPIDBase* stream : pidStreams_)
    if (stream) stream->ResetDetection();
}

}  // namespace SPL_TS
