/*
 * Turns parser events into store items: a collector takes the current event, tries its header
 * kinds in turn and inserts a copy of the first that matches. Nothing is stored while collecting
 * is off or when there is no event. The H.264 collector also keeps state between events, since
 * judging whether a slice starts a new picture needs the latest SPS and the slices before it, so
 * events must come in stream order.
 */
#include "bufferanalysis/model/header_collectors.h"

#include <memory>

#include "bufferanalysis/model/header_items.h"
#include "spl/base_event_parser.h"
#include "spl/stream_state_helper.h"

namespace vessrin {

namespace {

// Copies the header of the announced event into an item of kind Item when
// the event carries that header kind; true when it did.
template <class Item>
bool Collect(HeaderItemStore* store, SPL::BaseEvent* event, int32_t zeroCount = 0) {
  using Header = decltype(Item::header);
  auto* parsed = SPL::HeaderEventOf<Header>(event);
  if (!parsed || !parsed->GetHeader()) return false;
  // The item holds its own copy of the header, so it does not depend on how long the event lives.
  store->Insert(std::make_unique<Item>(event->GetOffset(), *parsed->GetHeader(), zeroCount));
  return true;
}

}  // namespace

// Payload type 0 is the buffering period and 1 the picture timing. Only the first NAL schedule is
// kept, matching the schedule ReadSps uses. The delays are copied even when their flags are false,
// so readers must test the flags first.
H264SeiTiming::H264SeiTiming(const SPL_H264::H264HdrSEI& sei) {
  const auto& bp = sei.buffering_period;
  bufferingPeriod = sei.HasPayloadType(0) && bp.present;
  nalSchedules = bp.nal_count;
  initial_cpb_removal_delay = bp.nal_initial_cpb_removal_delay[0];
  initial_cpb_removal_delay_offset = bp.nal_initial_cpb_removal_delay_offset[0];
  pictureTiming = sei.HasPayloadType(1);
  cpb_removal_delay = sei.pic_timing.cpb_removal_delay;
}

int32_t ZeroBytesBefore(const uint8_t* begin, const uint8_t* unit) {
  if (!begin || !unit || unit < begin) return 0;
  int32_t zeros = 0;
  // The bound is tested before p[-1] is read, so nothing before begin is touched. Bytes 47 00 00
  // ahead of the unit give 2.
  for (const uint8_t* p = unit; p > begin && p[-1] == 0; --p) ++zeros;
  return zeros;
}

void Mpeg2VideoCollector::Notify(SPL::StreamStateHelper* source) {
  if (!Active() || !source) return;
  SPL::BaseEvent* event = source->GetEvent();
  if (!event) return;
  // Counted once for the three header kinds that store it; the two extension items keep the
  // default of 0.
  const int32_t zeros = ZeroBytesBefore(begin_, event->GetData());
  if (Collect<Mpeg2SequenceHeaderItem>(store_, event, zeros)) return;
  if (Collect<Mpeg2PictureHeaderItem>(store_, event, zeros)) return;
  if (Collect<Mpeg2GopItem>(store_, event, zeros)) return;
  if (Collect<Mpeg2PictureCodingExtensionItem>(store_, event)) return;
  Collect<Mpeg2SequenceExtensionItem>(store_, event);
}

void Vc1Collector::Notify(SPL::StreamStateHelper* source) {
  if (!Active() || !source) return;
  SPL::BaseEvent* event = source->GetEvent();
  if (!event) return;
  if (Collect<Vc1EntryPointItem>(store_, event)) return;
  if (Collect<Vc1PictureLayerItem>(store_, event)) return;
  Collect<Vc1SequenceLayerItem>(store_, event);
}

void H264Collector::Notify(SPL::StreamStateHelper* source) {
  if (!Active() || !source) return;
  SPL::BaseEvent* event = source->GetEvent();
  if (!event) return;
  if (auto* sps = SPL::HeaderEventOf<SPL_H264::H264HdrSeqParSet>(event); sps && sps->GetHeader()) {
    // Kept for the slices that follow, which are compared using this SPS until another replaces
    // it.
    latestSps_ = *sps->GetHeader();
    store_->Insert(std::make_unique<H264SpsItem>(event->GetOffset(), latestSps_));
    return;
  }
  if (auto* slice = SPL::HeaderEventOf<SPL_H264::H264HdrSlice>(event); slice && slice->GetHeader()) {
    // The slice must be added first, because IsNewPicture is then asked about it.
    // H264AccessUnitEnd later uses the stored answer to find picture boundaries.
    slices_.AddSlice(*slice->GetHeader(), latestSps_);
    store_->Insert(std::make_unique<H264SliceItem>(event->GetOffset(), *slice->GetHeader(), slices_.IsNewPicture()));
    return;
  }
  if (Collect<H264PpsItem>(store_, event)) return;
  if (auto* sei = SPL::HeaderEventOf<SPL_H264::H264HdrSEI>(event); sei && sei->GetHeader()) {
    store_->Insert(std::make_unique<H264SeiItem>(event->GetOffset(), H264SeiTiming(*sei->GetHeader())));
    return;
  }
  if (Collect<H264AudItem>(store_, event)) return;
  Collect<H264FillerItem>(store_, event);
}

}  // namespace vessrin
