#pragma once
// A listener of an H.264 stream that takes its units by direct, typed calls
// (one per unit announced) instead of through Notify: slices and the units
// around them then reach it without the listener walk and a dispatch by
// header tag. Filler data, the one unit without a call here, still comes
// through Notify, as do structural announcements. The stream calls its
// sinks after the listeners that hear the unit through Notify.
//
// Each call carries the unit's event as Notify would (state SeqParSet,
// PictParSet, SEI, Slice or AccessUD), valid only during the call.

#include "spl/base_event_parser.h"
#include "spl/h264/h264_hdr_access_ud.h"
#include "spl/h264/h264_hdr_pict_par_set.h"
#include "spl/h264/h264_hdr_sei.h"
#include "spl/h264/h264_hdr_seq_par_set.h"
#include "spl/h264/h264_hdr_slice.h"

namespace SPL_H264 {

class H264Stream;

class H264UnitSink {
 public:
  virtual void OnH264Slice(H264Stream& stream, const SPL::BaseEventParser<H264HdrSlice>& event) = 0;
  virtual void OnH264AccessUD(H264Stream& stream, const SPL::BaseEventParser<H264HdrAccessUD>& event) = 0;
  virtual void OnH264SeqParSet(H264Stream& stream, const SPL::BaseEventParser<H264HdrSeqParSet>& event) = 0;
  virtual void OnH264PictParSet(H264Stream& stream, const SPL::BaseEventParser<H264HdrPictParSet>& event) = 0;
  virtual void OnH264SEI(H264Stream& stream, const SPL::BaseEventParser<H264HdrSEI>& event) = 0;

 protected:
  ~H264UnitSink() = default;
};

}  // namespace SPL_H264
