#pragma once
// Turns a NAL unit found by H264Parser into its header and event: sequence
// and picture parameter sets (stored by id), SEI, slices (read with the
// sets they name), access unit delimiters and filler data. Other units
// produce no event. Headers and events are members, overwritten by the next
// unit; the parameter sets persist across resets.

#include <cstdint>

#include "spl/base_event_parser.h"
#include "spl/base_parser_consumer.h"
#include "spl/h264/h264_hdr_access_ud.h"
#include "spl/h264/h264_hdr_filler.h"
#include "spl/h264/h264_hdr_pict_par_set.h"
#include "spl/h264/h264_hdr_sei.h"
#include "spl/h264/h264_hdr_seq_par_set.h"
#include "spl/h264/h264_hdr_slice.h"
#include "spl/h264/h264_parameter_sets.h"

namespace SPL_H264 {

class H264ParserConsumer : public SPL::BaseParserConsumer {
 public:
  H264ParserConsumer() = default;
  H264ParserConsumer(const H264ParserConsumer&) = delete;
  H264ParserConsumer& operator=(const H264ParserConsumer&) = delete;

  SPL::BaseEvent* CreateEvent(int64_t offset, const uint8_t* data, uint32_t size) override;
  // One whole NAL unit without start code (cut by a length prefix, as in
  // the AVC file format): sequence and picture parameter sets and slices
  // give their events, every other unit none. offset: where its length
  // prefix begins in the file.
  SPL::BaseEvent* CreateEventNALU(int64_t offset, const uint8_t* nal, uint32_t size);
  // A slice read from the front of its unit while the rest is still to
  // come: true when the header parsed and ends so far inside the front that
  // the whole unit reads the same (the readers look only a few bytes past
  // what they read). SliceEventOfFront then gives, once the unit is whole,
  // the slice's event as CreateEventNALU would give it, but its bytes are
  // the front only (the rest was counted, not held); nothing else may be
  // read in between.
  bool ReadSliceFront(const uint8_t* nal, uint32_t size);
  SPL::BaseEvent* SliceEventOfFront(int64_t offset, const uint8_t* nal, uint32_t size);
  void Reset() override { incomplete_ = false; }
  bool IsIncomplete() const override { return incomplete_; }

  // Every parameter set the stream has sent.
  const H264ParameterSets& GetParameterSets() const { return sets_; }
  // Starts from parameter sets found earlier (by a probe that looked ahead),
  // so the first slices parse even when their sets came before the point
  // where parsing starts.
  void PrimeParameterSets(const H264ParameterSets& sets) { sets_ = sets; }

 private:
  SPL::BaseEvent* Announce(SPL::BaseEvent& event, int64_t offset, const uint8_t* data, uint32_t size);
  // The size of the unit at nal when its end is in the data (or the data
  // ends the input); 0 while more data is needed to find it.
  uint32_t WholeUnit(const uint8_t* nal, uint32_t size);

  H264ParameterSets sets_;
  H264HdrSeqParSet seqParSet_;
  H264HdrPictParSet pictParSet_;
  H264HdrSEI sei_;
  H264HdrSlice slice_;
  H264HdrAccessUD accessUD_;
  H264HdrFiller filler_;
  SPL::BaseEventParser<H264HdrSeqParSet> seqParSetEvent_;
  SPL::BaseEventParser<H264HdrPictParSet> pictParSetEvent_;
  SPL::BaseEventParser<H264HdrSEI> seiEvent_{&sei_};
  SPL::BaseEventParser<H264HdrSlice> sliceEvent_{&slice_};
  SPL::BaseEventParser<H264HdrAccessUD> accessUDEvent_{&accessUD_};
  SPL::BaseEventParser<H264HdrFiller> fillerEvent_{&filler_};
  bool incomplete_ = false;
};

}  // namespace SPL_H264
