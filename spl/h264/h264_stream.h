#pragma once
// The H.264 elementary stream: announces each parsed NAL unit to its
// listeners as one E_H264StreamState value with the unit's event.

#include <memory>
#include <vector>

#include "spl/base_event_consumer.h"
#include "spl/base_event_parser.h"
#include "spl/base_stream.h"
#include "spl/h264/h264_hdr_access_ud.h"
#include "spl/h264/h264_hdr_filler.h"
#include "spl/h264/h264_hdr_pict_par_set.h"
#include "spl/h264/h264_hdr_sei.h"
#include "spl/h264/h264_hdr_seq_par_set.h"
#include "spl/h264/h264_hdr_slice.h"
#include "spl/h264/h264_unit_sink.h"
#include "spl/stream_state.h"

namespace SPL_H264 {

enum E_H264StreamState : int32_t {
  SeqParSet = 0,   // BaseEventParser<H264HdrSeqParSet>
  PictParSet = 1,  // BaseEventParser<H264HdrPictParSet>
  SEI = 2,         // BaseEventParser<H264HdrSEI>
  Slice = 3,       // BaseEventParser<H264HdrSlice>
  AccessUD = 4,    // BaseEventParser<H264HdrAccessUD>
  Filler = 5,      // BaseEventParser<H264HdrFiller>
};

class H264Stream : public SPL::BaseStream,
                   public SPL::BaseEventConsumer,
                   public SPL::StreamState<E_H264StreamState> {
 public:
  H264Stream() = default;
  H264Stream(const SPL::StreamID& id, std::unique_ptr<SPL::BaseStreamDetector> probe)
      : BaseStream(id, std::move(probe)) {}

  // Dispatches by the event's header type; other events return false.
  bool OnEvent(SPL::BaseEvent* event, SPL::EventResult* result) override;

  // A listener that is an H264UnitSink takes the units it has a call for
  // by that call, and the rest through Notify. Sinks are neither added nor
  // removed from within one of their calls.
  void AddListener(SPL::BaseNotify* listener) override;
  void RemoveListener(SPL::BaseNotify* listener) override;

  // Each announces its unit and consumes the unit's start code, so the
  // search goes on at the NAL header byte.
  virtual bool OnSeqParSet(SPL::BaseEventParser<H264HdrSeqParSet>* event, SPL::EventResult* result);
  virtual bool OnPictParSet(SPL::BaseEventParser<H264HdrPictParSet>* event, SPL::EventResult* result);
  virtual bool OnSEI(SPL::BaseEventParser<H264HdrSEI>* event, SPL::EventResult* result);
  virtual bool OnSlice(SPL::BaseEventParser<H264HdrSlice>* event, SPL::EventResult* result);
  virtual bool OnAccessUD(SPL::BaseEventParser<H264HdrAccessUD>* event, SPL::EventResult* result);
  virtual bool OnFiller(SPL::BaseEventParser<H264HdrFiller>* event, SPL::EventResult* result);

 private:
  bool AnnounceUnit(E_H264StreamState state, SPL::BaseEvent* event, const H264NalHeader& header,
                    SPL::EventResult* result);
  // The same, then the sinks' call for the unit.
  template <class Header>
  bool AnnounceUnit(E_H264StreamState state, SPL::BaseEventParser<Header>* event, SPL::EventResult* result,
                    void (H264UnitSink::*call)(H264Stream&, const SPL::BaseEventParser<Header>&));

  std::vector<H264UnitSink*> unitSinks_;
};

}  // namespace SPL_H264
