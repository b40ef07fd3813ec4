#pragma once
// The listeners that copy each parsed header the timing procedures need
// into the HeaderItemStore, one per stream kind.

#include <atomic>
#include <cstdint>

#include "bufferanalysis/model/header_item_store.h"
#include "spl/base_notify.h"
#include "spl/h264/h264_hdr_seq_par_set.h"
#include "spl/h264/h264_state_slices.h"

namespace vessrin {

// Zero bytes directly before the start code at `unit`, counting back no
// further than `begin` (the first byte of the delivered data).
int32_t ZeroBytesBefore(const uint8_t* begin, const uint8_t* unit);

// What every collector shares: the store, and whether collecting is on
// (the holder's detected flag).
class HeaderCollector : public SPL::BaseNotify {
 public:
  HeaderCollector(HeaderItemStore* store, const std::atomic<bool>* active) : store_(store), active_(active) {}
  // Start of the data currently parsed, for the zero counts.
  void SetDataStart(const uint8_t* begin) { begin_ = begin; }

 protected:
  bool Active() const { return store_ && active_ && active_->load(); }
  HeaderItemStore* store_;
  const std::atomic<bool>* active_;
  const uint8_t* begin_ = nullptr;
};

class Mpeg2VideoCollector : public HeaderCollector {
 public:
  using HeaderCollector::HeaderCollector;
  void Notify(SPL::StreamStateHelper* source) override;
};

class Vc1Collector : public HeaderCollector {
 public:
  using HeaderCollector::HeaderCollector;
  void Notify(SPL::StreamStateHelper* source) override;
};

class H264Collector : public HeaderCollector {
 public:
  using HeaderCollector::HeaderCollector;
  void Notify(SPL::StreamStateHelper* source) override;

 private:
  SPL_H264::H264HdrSeqParSet latestSps_;
  SPL_H264::H264StateSlices slices_;
};

}  // namespace vessrin
