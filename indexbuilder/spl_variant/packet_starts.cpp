/*
 * Keeps the bounded lists of packet starts and looks up the packet a file position lies in. The
 * Add functions at the end turn each container's header into a PES start with times in 100 ns
 * units; the lookups then search from the newest record back. Starts have to be added in file
 * order, and a transport packet's start before the PES header inside it.
 */
#include "indexbuilder/spl_variant/packet_starts.h"

#include <algorithm>

#include "spl/ps/ps_pes_packet.h"
#include "spl/pva/pva_hdr.h"
#include "spl/ss/ss_hdr_packet.h"

namespace {

// Index of the newest record whose start s has s <= x < the start of the
// record after it (x + 1 for the newest), or -1. The records are in file
// order, so that is the packet x lies in.
template <class List, class StartOf>
long FindStart(const List& list, int64_t x, StartOf startOf) {
  int64_t limit = x + 1;
  // The index is signed so that an empty list skips the loop and gives -1. With starts 0, 188 and
  // 376, x = 200 passes over 376 and stops at 188, index 1.
  for (long i = static_cast<long>(list.size()) - 1; i >= 0; --i) {
    const int64_t s = startOf(list[i]);
    if (s <= x && x < limit) return i;
    limit = s;
  }
  return -1;
}

}  // namespace

template <class Record>
void CStreamState::Starts<Record>::KeepNewest() {
  // Runs when size_ has reached 201: records 101 to 200 move to 0 to 99, and the next one is added
  // at 100.
  std::copy(records_.begin() + static_cast<long>(size_ - kKeptStarts), records_.begin() + static_cast<long>(size_),
            records_.begin());
  size_ = kKeptStarts;
}
// Add is inline in the header but KeepNewest is defined here, so other source files link only
// because both record types are instantiated explicitly.
template void CStreamState::Starts<int64_t>::KeepNewest();
template void CStreamState::Starts<CStreamState::PesStart>::KeepNewest();

size_t CStreamState::AddPesStart(int64_t offset, int64_t time, int64_t decodeTime) {
  return pesStarts_.Add(PesStart{offset, time, decodeTime});
}

void CStreamState::ClearStarts() {
  packetStarts_.Clear();
  pesStarts_.Clear();
}

int64_t CStreamState::PacketStartOf(int64_t x) const {
  long i = FindStart(packetStarts_, x, [](int64_t s) { return s; });
  // An x older than every kept start comes back unchanged, so a caller cannot tell this from an
  // exact match.
  return i < 0 ? x : packetStarts_[i];
}

int64_t CStreamState::PesStartOf(int64_t x) const {
  long i = FindStart(pesStarts_, x, [](const PesStart& s) { return s.offset; });
  return i < 0 ? x : pesStarts_[i].offset;
}

CStreamState::PesStart CStreamState::TakePesStart(int64_t x) {
  long i = FindStart(pesStarts_, x, [](const PesStart& s) { return s.offset; });
  if (i < 0) {
    takenDecodeTime_ = kMissingTime;
    return PesStart{x, kMissingTime};
  }
  PesStart found = pesStarts_[i];
  // Only the times are cleared. A second picture in the same packet still finds its offset, but
  // with kMissingTime.
  pesStarts_[i].time = pesStarts_[i].decodeTime = kMissingTime;
  takenDecodeTime_ = found.decodeTime;
  return found;
}

namespace SPL_INDEX {

namespace {

// A packet with a presentation time stamp alone is decoded at that time.
template <class Header>
int64_t DecodeTimeOf(const Header& header) {
  return header.has_DTS ? TimeOf90kHz(header.DTS) : header.has_PTS ? TimeOf90kHz(header.PTS) : kMissingTime;
}

}  // namespace

void AddPsPesStart(CStreamState& state, int64_t offset, const SPL_PS::PSPesPacket& header) {
  const int64_t time = header.has_PTS ? TimeOf90kHz(header.PTS) : kMissingTime;
  state.AddPesStart(state.PacketStartOf(offset), time, DecodeTimeOf(header));
}

void AddSsPacketStart(CStreamState& state, int64_t offset, const SPL_SS::SSHdrPacket& header) {
  state.AddPesStart(offset, header.has_PTS ? TimeOf90kHz(header.PTS) : kMissingTime, DecodeTimeOf(header));
}

void AddPvaStart(CStreamState& state, int64_t offset, const SPL_PVA::PVAHdr& header, int64_t audioTime) {
  // kMissingTime is tested before the conversion, because multiplying it by 1000 would overflow. A
  // PTS of 90000 becomes 10000000, one second.
  const int64_t stamp = header.PTS_flag                ? TimeOf90kHz(header.PTS)
                        : audioTime == kMissingTime ? audioTime
                                                    : TimeOf90kHz(audioTime);
  state.AddPesStart(offset, stamp);
}

}  // namespace SPL_INDEX
