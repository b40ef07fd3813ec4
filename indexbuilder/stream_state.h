#pragma once
// What a builder remembers of its stream's packets: the recent transport
// packet starts and PES packet starts (with their presentation times), so a
// picture can be given the offset of the packet it begins in. Both lists
// are bounded: past kMaxStarts records the oldest go until kKeptStarts
// remain, and lookups search from the newest end, where matches are.

#include <cstddef>
#include <cstdint>
#include <deque>

#include "indexbuilder/picture_base.h"
#include "spl/stream_id.h"

class CStreamState {
 public:
  static constexpr size_t kMaxStarts = 200;
  static constexpr size_t kKeptStarts = 100;

  struct PesStart {
    int64_t offset;
    int64_t time;  // 100 ns, or kMissingTime
  };

  explicit CStreamState(const SPL::StreamID& id) : id_(id) {}
  virtual ~CStreamState() = default;

  // Each returns the list's new length.
  virtual size_t AddPacketStart(int64_t offset);
  virtual size_t AddPesStart(int64_t offset, int64_t time);
  virtual void ClearStarts();

  // The newest recorded start at or before x, or x itself.
  int64_t PacketStartOf(int64_t x) const;
  int64_t PesStartOf(int64_t x) const;
  // As PesStartOf, with that packet's time, which is then taken: only the
  // first picture that begins in a PES packet carries its time.
  PesStart TakePesStart(int64_t x);

  const SPL::StreamID& GetStreamID() const { return id_; }

 private:
  SPL::StreamID id_;
  std::deque<int64_t> packetStarts_;
  std::deque<PesStart> pesStarts_;
};
