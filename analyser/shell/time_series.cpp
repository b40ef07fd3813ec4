/*
 * Turns the time stamps in the element store into one curve. CollectTimeSeries keeps the store
 * locked while one of three collectors walks it; PacketReader picks out stamped packets and
 * matches them to a stream, and Append records each point with the running extremes. A reader
 * carries the PID from one element to the next, so each pass that uses one has its own and feeds
 * it the elements in store order. PointReadout works later from a single element and its delta.
 */
#include "analyser/shell/time_series.h"

#include <fmt/printf.h>

#include <mutex>
#include <optional>

#include "analyser/model/text_format.h"
#include "analyser/shell/multiplex_fields.h"
#include "spl/ps/ps_time_stamp.h"

namespace {

using SPL_PS::TimeStampDelta;

// A PES packet (a system stream's packet) that has the time stamp the
// dialog plots.
struct StampedPacket {
  uint8_t streamId = 0;
  uint8_t subStreamId = 0;
  int64_t time = 0;
};

// MPEG omits a DTS equal to the PTS, so with useDts the PTS stands in when there is no DTS. A
// packet with neither yields nothing, and the collectors skip it.
template <class Header>
std::optional<StampedPacket> Stamped(const Header& h, uint8_t subStreamId, bool useDts) {
  if (useDts && h.has_DTS) return StampedPacket{h.stream_id, subStreamId, h.DTS};
  if (h.has_PTS) return StampedPacket{h.stream_id, subStreamId, h.PTS};
  return std::nullopt;
}

// Holds the query by reference, so the query must outlive the reader. pid_ is that of the last
// transport packet read; Belongs must therefore be asked about a packet before Read moves on to
// another element.
class PacketReader {
 public:
  PacketReader(const TimesQuery& query) : query_(query) {}

  // Follows the TS packets for the PID of the PES packets after them; the
  // packet `e` is when it is a time-stamped packet of the file's kind.
  std::optional<StampedPacket> Read(const CSyntaxElement& e) {
    switch (query_.kind) {
      case CAnalysisSession::kStreamTransport:
        if (const CTSPacketHeaderCopy* packet = TransportPacketOf(e)) {
          pid_ = packet->GetPID();
          return std::nullopt;
        }
        [[fallthrough]];
      case CAnalysisSession::kStreamProgram:
        if (const CPesHeaderCopy* pes = PesPacketOf(e)) return Stamped(*pes, pes->sub_stream_id, query_.useDts);
        return std::nullopt;
      case CAnalysisSession::kStreamSystem:
        if (const SPL_SS::SSHdrPacket* packet = SystemPacketOf(e)) return Stamped(*packet, 0, query_.useDts);
        return std::nullopt;
      default:
        return std::nullopt;
    }
  }

  // The packet belongs to the stream; a program stream's packet without a
  // sub-stream id (0) counts for every sub-stream of its stream id.
  bool Belongs(const StampedPacket& p, const TimesStream& s) const {
    if (p.streamId != s.streamId) return false;
    switch (query_.kind) {
      case CAnalysisSession::kStreamTransport: return pid_ == s.pid;
      case CAnalysisSession::kStreamProgram: return p.subStreamId == s.subStreamId || p.subStreamId == 0;
      default: return true;
    }
  }
  // As Belongs, but a program stream's sub-stream id must match exactly.
  bool BelongsExactly(const StampedPacket& p, const TimesStream& s) const {
    return Belongs(p, s) && (query_.kind != CAnalysisSession::kStreamProgram || p.subStreamId == s.subStreamId);
  }

 private:
  const TimesQuery& query_;
  uint16_t pid_ = 0;
};

struct Partner {
  int64_t index;
  int64_t position;
  int64_t time;
};

// The first PCR only sets `previous`, so n PCRs on the PID give n - 1 points. Packets without a
// PCR leave `previous` alone, and the next step spans them.
void CollectPcrSteps(const CElementStore& store, const TimesQuery& query, CTimeSeries& series) {
  if (query.kind != CAnalysisSession::kStreamTransport) return;
  std::optional<int64_t> previous;
  store.ForEach([&](int64_t index, const CSyntaxElement& e) {
    const CTSPacketHeaderCopy* packet = TransportPacketOf(e);
    if (!packet || packet->GetPID() != query.base.pid) return;
    const std::optional<int64_t> pcr = PcrOf(*packet);
    if (!pcr) return;
    if (previous) series.Append(index, TimeStampDelta(*pcr, *previous), 0);
    previous = pcr;
  });
}

void CollectTimeSteps(const CElementStore& store, const TimesQuery& query, CTimeSeries& series) {
  PacketReader reader(query);
  std::optional<int64_t> previous;
  store.ForEach([&](int64_t index, const CSyntaxElement& e) {
    const std::optional<StampedPacket> p = reader.Read(e);
    if (!p || !reader.Belongs(*p, query.base)) return;
    if (previous) series.Append(index, TimeStampDelta(p->time, *previous), 0);
    previous = p->time;
  });
}

// `following` takes exact sub-stream matches, while `previous` also accepts a program stream's
// packet with sub-stream id 0. Base packets before the first Complementary packet yield no point;
// once `following` is used up, `previous` is the only partner.
void CollectInterleave(const CElementStore& store, const TimesQuery& query, CTimeSeries& series) {
  // The Complementary packets a Base packet can be measured against as the
  // next one, listed once so that finding the next costs nothing.
  std::vector<Partner> following;
  {
    PacketReader reader(query);
    store.ForEach([&](int64_t index, const CSyntaxElement& e) {
      const std::optional<StampedPacket> p = reader.Read(e);
      if (p && reader.BelongsExactly(*p, query.complementary)) following.push_back({index, e.Position(), p->time});
    });
  }

  PacketReader reader(query);
  std::optional<Partner> previous;
  // Only moves forward, which relies on ForEach visiting elements in rising index order.
  size_t next = 0;
  store.ForEach([&](int64_t index, const CSyntaxElement& e) {
    const std::optional<StampedPacket> p = reader.Read(e);
    if (!p) return;
    if (reader.Belongs(*p, query.complementary)) previous = Partner{index, e.Position(), p->time};
    if (!previous || !reader.Belongs(*p, query.base)) return;
    while (next < following.size() && following[next].index < index) ++next;
    // The nearer of the two by byte distance; the previous only when
    // strictly nearer.
    const Partner* partner = &*previous;
    if (next < following.size()) {
      const Partner& after = following[next];
      const int64_t before = e.Position() - previous->position;
      // A tie goes to the next packet: with the Base packet at byte 1000 and `previous` at 700, a
      // next one at 1300 is taken (300 < 300 fails), one at 1301 is not.
      if (!(before < after.position - e.Position())) partner = &after;
    }
    series.Append(index, TimeStampDelta(p->time, partner->time), partner->index);
  });
}

}  // namespace

void CTimeSeries::Reset() { *this = CTimeSeries(); }

void CTimeSeries::Append(int64_t element, int64_t delta, int64_t partner) {
  // The empty test must come before the push: the first delta sets both extremes, or the initial 0
  // would remain the maximum of an all-negative series. Deltas -50 and -20 give minimum -50 and
  // maximum -20.
  if (deltas.empty() || delta > maximum) maximum = delta;
  if (deltas.empty() || delta < minimum) minimum = delta;
  elements.push_back(element);
  deltas.push_back(delta);
  partners.push_back(partner);
}

int64_t CTimeSeries::Element(int64_t i) const { return i >= 0 && i < Count() ? elements[static_cast<size_t>(i)] : 0; }
int64_t CTimeSeries::Delta(int64_t i) const { return i >= 0 && i < Count() ? deltas[static_cast<size_t>(i)] : 0; }
int64_t CTimeSeries::Partner(int64_t i) const { return i >= 0 && i < Count() ? partners[static_cast<size_t>(i)] : 0; }

CTimeSeries CollectTimeSeries(const CElementStore& store, const TimesQuery& query) {
  CTimeSeries series;
  // The parse may go on meanwhile: both passes see the same elements.
  std::lock_guard lock(store.Lock());
  switch (query.mode) {
    case TimesMode::kDynamicPcr: CollectPcrSteps(store, query, series); break;
    case TimesMode::kDynamicPtsDts: CollectTimeSteps(store, query, series); break;
    case TimesMode::kInterleave: CollectInterleave(store, query, series); break;
  }
  return series;
}

namespace {

// 90 ticks make a millisecond and the division drops the remainder: 4545 ticks read as 50 ms, with
// the full count in brackets.
std::string Readout(const char* name, int64_t time, int64_t delta) {
  return fmt::sprintf("%s: %s (%s) Delta: %s ms (%s)", name, FormatTime90kHz(time), FormatGroupedNumber(time),
                      FormatGroupedNumber(delta / 90), FormatGroupedNumber(delta));
}

// Must choose between DTS and PTS as Stamped does, and be given the query's useDts, or the stamp
// shown may not be the one the delta came from.
template <class Header>
std::string StampReadout(const Header& h, bool useDts, int64_t delta) {
  if (useDts && h.has_DTS) return Readout("DTS", h.DTS, delta);
  if (h.has_PTS) return Readout("PTS", h.PTS, delta);
  return std::string();
}

}  // namespace

std::string PointReadout(const CSyntaxElement& element, bool useDts, int64_t delta) {
  if (const CPesHeaderCopy* pes = PesPacketOf(element)) return StampReadout(*pes, useDts, delta);
  if (const SPL_SS::SSHdrPacket* packet = SystemPacketOf(element)) return StampReadout(*packet, useDts, delta);
  if (const CTSPacketHeaderCopy* packet = TransportPacketOf(element))
    if (const std::optional<int64_t> pcr = PcrOf(*packet)) return Readout("PCR", *pcr, delta);
  return std::string();
}
