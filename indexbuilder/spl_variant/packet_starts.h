#pragma once
// What a reader of a multiplex remembers of one stream's packets: the
// recent transport packet starts and PES packet starts (with their
// presentation times), so a picture can be given the offset of the packet
// it begins in. The index builder's entries and the demultiplexer that
// seeks by them both take their offsets from here, so the two agree. Both
// lists are bounded: past kMaxStarts records the oldest go until
// kKeptStarts remain, and lookups search from the newest end, where
// matches are.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "spl/stream_id.h"

namespace SPL_PS {
class PSPesPacket;
}
namespace SPL_SS {
class SSHdrPacket;
}
namespace SPL_PVA {
class PVAHdr;
}

// A time or offset that is not known.
inline constexpr int64_t kMissingTime = 0x7FFFFFFFFFFFFFFF;

class CStreamState {
 public:
  static constexpr size_t kMaxStarts = 200;
  static constexpr size_t kKeptStarts = 100;

  struct PesStart {
    int64_t offset;
    int64_t time;  // 100 ns, or kMissingTime
    // The decoding time stamp (the presentation one where the packet
    // carries no other), 100 ns, or kMissingTime.
    int64_t decodeTime = kMissingTime;
  };

  explicit CStreamState(const SPL::StreamID& id) : id_(id) {}
  virtual ~CStreamState() = default;

  // Each returns the list's new length. Inline: once per transport packet.
  size_t AddPacketStart(int64_t offset) { return packetStarts_.Add(offset); }
  // AddPacketStart of count starts, the first at offset, each stride bytes
  // after the one before.
  size_t AddPacketStarts(int64_t offset, uint32_t stride, uint32_t count) {
    return packetStarts_.AddEvery(offset, stride, count);
  }
  virtual size_t AddPesStart(int64_t offset, int64_t time, int64_t decodeTime = kMissingTime);
  virtual void ClearStarts();

  // The newest recorded start at or before x, or x itself.
  int64_t PacketStartOf(int64_t x) const;
  int64_t PesStartOf(int64_t x) const;
  // As PesStartOf, with that packet's time, which is then taken: only the
  // first picture that begins in a PES packet carries its time.
  PesStart TakePesStart(int64_t x);
  // The decoding time the last TakePesStart took with its time.
  int64_t TakenDecodeTime() const { return takenDecodeTime_; }

  const SPL::StreamID& GetStreamID() const { return id_; }

 private:
  // One list in place: a record is added per packet, so the lists never
  // allocate. Past kMaxStarts the newest kKeptStarts move to the front.
  template <class Record>
  class Starts {
   public:
    size_t Add(const Record& record) {
      records_[size_++] = record;
      if (size_ > kMaxStarts) KeepNewest();
      return size_;
    }
    // Add of count records, from first on, each step more than the one
    // before: filled as far as the limit at a time, then cut as Add cuts.
    size_t AddEvery(Record first, Record step, size_t count) {
      while (count > 0) {
        const size_t n = std::min(count, kMaxStarts + 1 - size_);
        // The stores cannot change size_ through a local end.
        Record* const to = records_.data() + size_;
        for (size_t i = 0; i < n; ++i, first += step) to[i] = first;
        size_ += n;
        count -= n;
        if (size_ > kMaxStarts) KeepNewest();
      }
      return size_;
    }
    void Clear() { size_ = 0; }
    size_t size() const { return size_; }
    Record& operator[](size_t i) { return records_[i]; }
    const Record& operator[](size_t i) const { return records_[i]; }

   private:
    // Moves the newest kKeptStarts records to the front.
    void KeepNewest();

    std::array<Record, kMaxStarts + 1> records_;
    size_t size_ = 0;
  };

  SPL::StreamID id_;
  Starts<int64_t> packetStarts_;
  Starts<PesStart> pesStarts_;
  int64_t takenDecodeTime_ = kMissingTime;
};

namespace SPL_INDEX {

// 90 kHz time stamps in 100 ns units.
inline int64_t TimeOf90kHz(int64_t ticks) { return ticks * 1000 / 9; }

// The starts each container's headers give, at their file offsets:
// - a transport packet of the stream: a packet start;
// - a PES header of a program stream or a transport-stream PID: a PES start
//   at the packet it lies in (its transport packet, or itself);
// - an MPEG-1 system stream packet: a PES start at its header;
// - a PVA packet: a PES start at its header, timed by its own PTS or else
//   by the audio packet's PES time stamp (audioTime, 90 kHz or kMissingTime).
inline void AddTsPacketStart(CStreamState& state, int64_t offset) { state.AddPacketStart(offset); }
void AddPsPesStart(CStreamState& state, int64_t offset, const SPL_PS::PSPesPacket& header);
void AddSsPacketStart(CStreamState& state, int64_t offset, const SPL_SS::SSHdrPacket& header);
void AddPvaStart(CStreamState& state, int64_t offset, const SPL_PVA::PVAHdr& header, int64_t audioTime);

}  // namespace SPL_INDEX
