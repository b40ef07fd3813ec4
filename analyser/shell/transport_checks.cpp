/*
 * Looks for three kinds of fault in a transport stream's packets and turns what it finds into rows
 * and report text. Each check walks the element store once and collects plain records; where state
 * is kept per stream, it is indexed by position in `pids`, so a PID listed twice has two separate
 * states. ReportRows runs the chosen check and formats its records as cells, and ReportSectionText
 * lays finished cells out without looking at the store. The file's bytes are read only by the
 * continuity check, to tell a duplicate packet from a break.
 */
#include "analyser/shell/transport_checks.h"

#include <fmt/printf.h>

#include <algorithm>
#include <array>
#include <memory>

#include "analyser/model/text_format.h"
#include "analyser/shell/multiplex_fields.h"
#include "platform/file/file.h"
#include "spl/ts/ts_packet_hdr.h"
#include "spl/ps/ps_time_stamp.h"

namespace {

// This is both a table size and, less one, a bit mask for PIDs, so it has to be a power of two.
constexpr int kPidCount = SPL_TS::kPIDCount;
// The longest PCR interval that is no error: 100 ms.
constexpr int64_t kMaxPcrInterval = 9000;

// The streams (indexes into pids) of each PID.
std::vector<std::vector<uint32_t>> StreamsOfPid(std::span<const uint16_t> pids) {
  // One slot per possible PID makes the lookup for each packet a plain index; a PID nobody asked
  // for has an empty list.
  std::vector<std::vector<uint32_t>> streams(kPidCount);
  for (size_t s = 0; s < pids.size(); ++s) streams[pids[s] & (kPidCount - 1)].push_back(static_cast<uint32_t>(s));
  return streams;
}

// One pass finds records in store order with the PIDs mixed. Collecting them per stream and
// joining the lists here gives the order by `pids` that the header promises.
template <class Record>
std::vector<Record> Concatenate(std::vector<std::vector<Record>>& perStream) {
  std::vector<Record> all;
  for (auto& records : perStream) all.insert(all.end(), records.begin(), records.end());
  return all;
}

struct CheckText {
  const char* banner;
  const char* header;
  const char* rowEnd;
};

CheckText TextOf(ReportCheck check) {
  switch (check) {
    case ReportCheck::kCounters:
      return {"TS counters: \n", "#\t\tPackNumber\tPID\t\tWaiting counter\tReal counter \n", " \n"};
    case ReportCheck::kStartIndicators:
      return {"Start indicators: \n", "#\t\tPackNumber\tPID\n", " \n"};
    case ReportCheck::kDeltaPcr:
      // Leaves the switch for the return below, so that every path through the function returns a
      // text.
      break;
  }
  return {"Delta PCR: \n", "#\t\tPackNumber\tPID\t\tDeltaPCR \n", "\n"};
}

// Where a payload packet lies and where its payload starts in it.
struct PacketAt {
  // -1 means no packet yet; Read refuses it before it touches the file.
  int64_t position = -1;
  uint32_t headerLength = 0;
};

// Compares payloads of packets read from the file. The later packet of a
// comparison is kept: in a run of repeats it is the earlier of the next.
class PayloadComparer {
 public:
  // The function is kept by reference, so it has to outlive the comparer.
  explicit PayloadComparer(const FileBytes& bytes) : bytes_(bytes) {}

  // False when either packet cannot be read or is no packet there.
  bool Same(const PacketAt& earlier, const PacketAt& later) {
    // Payloads can only match when they start at the same offset, and a header longer than the
    // packet would put the start of the comparison past the end of the buffer.
    if (!bytes_ || earlier.headerLength != later.headerLength || later.headerLength > SPL_TS::kTSPacketSize)
      return false;
    if (earlier.position != keptAt_) {
      // A failed read may have overwritten part of kept_, so its position is forgotten and no
      // later call takes it for a packet.
      keptAt_ = Read(earlier.position, &kept_) ? earlier.position : -1;
      if (keptAt_ < 0) return false;
    }
    // Read into a second buffer, so that a failure here leaves kept_ and keptAt_ still describing
    // the same packet.
    Bytes next;
    if (!Read(later.position, &next)) return false;
    // Bytes before the payload are left out, so two packets that differ only there still count as
    // the same.
    const bool same = std::equal(kept_.begin() + later.headerLength, kept_.end(), next.begin() + later.headerLength);
    kept_ = next;
    keptAt_ = later.position;
    return same;
  }

 private:
  using Bytes = std::array<uint8_t, SPL_TS::kTSPacketSize>;

  bool Read(int64_t position, Bytes* into) const {
    return position >= 0 && bytes_(position, into->data(), into->size()) && (*into)[0] == SPL_TS::kSyncByte;
  }

  const FileBytes& bytes_;
  Bytes kept_{};
  int64_t keptAt_ = -1;
};

// The three cells every check shares, in the order of the first three ReportColumns; a check's own
// cells are appended after them.
ReportRow Row(size_t number, int64_t element, uint16_t pid) {
  return ReportRow{element,
                   {fmt::sprintf("%ld", static_cast<int64_t>(number)), fmt::sprintf("%ld", element),
                    fmt::sprintf("0x%X", pid)}};
}

}  // namespace

FileBytes BytesOfFile(const std::string& path) {
  // Copies of the returned function share this file and the flag, so the file is opened at most
  // once. A failed open is not tried again: every later read returns false.
  auto file = std::make_shared<File>();
  auto tried = std::make_shared<bool>(false);
  return [path, file, tried](int64_t position, uint8_t* data, size_t size) {
    if (!*tried) {
      *tried = true;
      file->Open(path, File::Mode::Read);
    }
    size_t read = 0;
    return file->IsOpen() && SUCCEEDED(file->ReadAt(position, data, size, &read)) && read == size;
  };
}

std::vector<CounterBreak> CheckContinuity(const CElementStore& store, std::span<const uint16_t> pids,
                                          const FileBytes& bytes) {
  struct State {
    int expected = 0;
    bool first = true;
    PacketAt last;            // the PID's previous payload packet
    bool lastRepeated = false;  // ... was itself a duplicate
  };
  const auto streamsOfPid = StreamsOfPid(pids);
  std::vector<State> state(pids.size());
  std::vector<std::vector<CounterBreak>> found(pids.size());
  PayloadComparer payloads(bytes);
  store.ForEach([&](int64_t index, const CSyntaxElement& e) {
    const CTSPacketHeaderCopy* packet = TransportPacketOf(e);
    // A packet without payload does not advance the counter, so it must leave the state alone.
    if (!packet || !packet->HasPayload()) return;
    const uint16_t pid = packet->GetPID();
    const int counter = packet->GetContinuityCounter();
    const PacketAt at{e.Position(), packet->GetHeaderLength()};
    for (uint32_t s : streamsOfPid[pid]) {
      State& st = state[s];
      // The first payload packet, and one after a flagged discontinuity,
      // may carry any counter.
      const bool skip = st.first || FlagsDiscontinuity(*packet);
      bool duplicate = false;
      if (counter != st.expected && !skip) {
        // One copy of the previous packet may follow it (ISO/IEC 13818-1
        // 2.4.3.3): the same counter and the same bytes.
        const int previous = (st.expected + 15) & 0x0F;
        // The cheap tests come first, so the file is read only for a repeated counter. With
        // counters 5, 5, 5 and equal payloads the second packet is the duplicate and the third is
        // a break.
        duplicate = counter == previous && !st.lastRepeated && payloads.Same(st.last, at);
        if (!duplicate) found[s].push_back(CounterBreak{index, pid, st.expected, counter});
      }
      st.first = false;
      // The next expectation follows the counter seen, not the one missed, so one gap gives one
      // break: 3, 5, 6 reports only the 5, with 4 expected. After a duplicate the expected value
      // stays as it was.
      st.expected = (counter + 1) & 0x0F;
      st.last = at;
      st.lastRepeated = duplicate;
    }
  });
  return Concatenate(found);
}

std::vector<StartWithoutPes> CheckStartIndicators(const CElementStore& store, std::span<const uint16_t> pids) {
  std::vector<bool> listed(kPidCount, false);
  for (uint16_t pid : pids) listed[pid & (kPidCount - 1)] = true;

  std::vector<StartWithoutPes> found;
  // The listed start packet waiting for the next element that is no table.
  bool waiting = false;
  StartWithoutPes start{0, 0};
  int64_t last = -1;
  store.ForEach([&](int64_t index, const CSyntaxElement& e) {
    last = index;
    const int32_t kind = e.Kind();
    // Settled before the element is looked at as a packet, since one element can end a wait and
    // begin another: of two start packets in a row, the first is recorded and the second then
    // waits.
    if (waiting && kind != kKindTSTablePAT && kind != kKindTSTablePMT) {
      if (kind != kKindPSPesPacket) found.push_back(start);
      waiting = false;
    }
    const CTSPacketHeaderCopy* packet = TransportPacketOf(e);
    if (packet && packet->GetPayloadUnitStartIndicator() && listed[packet->GetPID()]) {
      waiting = true;
      start = StartWithoutPes{index, packet->GetPID()};
    }
  });
  // Only tables after it: no PES packet followed. A start packet that is
  // the last element may still be followed by one.
  if (waiting && start.element < last) found.push_back(start);
  return found;
}

std::vector<PcrStep> CheckPcrIntervals(const CElementStore& store, std::span<const uint16_t> pids) {
  struct State {
    int64_t previous = 0;
    bool first = true;
  };
  const auto streamsOfPid = StreamsOfPid(pids);
  std::vector<State> state(pids.size());
  std::vector<std::vector<PcrStep>> found(pids.size());
  store.ForEach([&](int64_t index, const CSyntaxElement& e) {
    const CTSPacketHeaderCopy* packet = TransportPacketOf(e);
    if (!packet) return;
    const uint16_t pid = packet->GetPID();
    if (streamsOfPid[pid].empty()) return;
    const bool discontinuity = FlagsDiscontinuity(*packet);
    const std::optional<int64_t> pcr = PcrOf(*packet);
    for (uint32_t s : streamsOfPid[pid]) {
      State& st = state[s];
      // This comes before the PCR test because the flag also counts on a packet without a PCR: the
      // next PCR is then only a new reference and is not compared.
      if (discontinuity) st.first = true;
      if (!pcr) continue;
      if (!st.first) {
        // The difference runs across the 33-bit wrap: from 8589934092 to 1300 is 1800 ticks, not a
        // step back.
        const int64_t delta = SPL_PS::TimeStampDelta(*pcr, st.previous);
        // Exactly 9000 passes and 9001 is recorded; a repeated PCR, with delta 0, passes too.
        if (delta > kMaxPcrInterval || delta < 0) found[s].push_back(PcrStep{index, pid, delta});
      }
      // Updated after a recorded step as well, so a lasting jump is reported once and not at every
      // later PCR.
      st.previous = *pcr;
      st.first = false;
    }
  });
  return Concatenate(found);
}

std::vector<ReportRow> ReportRows(ReportCheck check, const CElementStore& store, bool transport,
                                  std::span<const uint16_t> pids, const FileBytes& bytes) {
  std::vector<ReportRow> rows;
  if (!transport) return rows;
  switch (check) {
    case ReportCheck::kCounters:
      for (const CounterBreak& b : CheckContinuity(store, pids, bytes)) {
        // Numbering from the rows so far runs on across PIDs and does not restart for each.
        rows.push_back(Row(rows.size() + 1, b.element, b.pid));
        rows.back().cells.push_back(fmt::sprintf("%d", b.expected));
        rows.back().cells.push_back(fmt::sprintf("%d", b.real));
      }
      break;
    case ReportCheck::kStartIndicators:
      for (const StartWithoutPes& s : CheckStartIndicators(store, pids)) rows.push_back(Row(rows.size() + 1, s.element, s.pid));
      break;
    case ReportCheck::kDeltaPcr:
      for (const PcrStep& p : CheckPcrIntervals(store, pids)) {
        rows.push_back(Row(rows.size() + 1, p.element, p.pid));
        rows.back().cells.push_back(fmt::sprintf("%s (%s)", FormatTime90kHz(p.delta), FormatGroupedNumber(p.delta)));
      }
      break;
  }
  return rows;
}

std::vector<std::string> ReportColumns(ReportCheck check) {
  std::vector<std::string> columns = {"\u2116", "Packet Number", "PID"};
  switch (check) {
    case ReportCheck::kCounters:
      // These names must keep the order in which ReportRows appends the cells, expected before
      // real.
      columns.insert(columns.end(), {"Waiting counter", "Real counter"});
      break;
    case ReportCheck::kStartIndicators:
      break;
    case ReportCheck::kDeltaPcr:
      columns.push_back("Delta PCR");
      break;
  }
  return columns;
}

std::string ReportSectionText(ReportCheck check, bool transport, const std::vector<ReportRow>& rows) {
  const CheckText text = TextOf(check);
  std::string out = text.banner;
  // Tested before the empty case, because ReportRows gives no rows for such a file and it would
  // otherwise read "No errors".
  if (!transport) return out + "            It is not transport stream!\n\n";
  if (rows.empty()) return out + "        No errors\n\n";
  out += text.header;
  for (const ReportRow& row : rows) {
    // Writing c + 1 < size() keeps a row without cells from wrapping an unsigned size() - 1.
    for (size_t c = 0; c + 1 < row.cells.size(); ++c) out += row.cells[c] + " \t\t";
    if (!row.cells.empty()) out += row.cells.back();
    out += text.rowEnd;
  }
  return out + "\n";
}

std::string ReportText(const CElementStore& store, bool transport, std::span<const uint16_t> pids,
                       const FileBytes& bytes) {
  std::string out;
  for (ReportCheck check : {ReportCheck::kCounters, ReportCheck::kStartIndicators, ReportCheck::kDeltaPcr})
    out += ReportSectionText(check, transport, ReportRows(check, store, transport, pids, bytes));
  return out;
}
