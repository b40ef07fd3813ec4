#include "spl/h264/h264_stream.h"

namespace SPL_H264 {

using SPL::BaseEventParser;

bool H264Stream::OnEvent(SPL::BaseEvent* event, SPL::EventResult* result) {
  // Slices first: they are most of the units.
  if (auto* e = HeaderEventOf<H264HdrSlice>(event)) return OnSlice(e, result);
  if (auto* e = HeaderEventOf<H264HdrSeqParSet>(event)) return OnSeqParSet(e, result);
  if (auto* e = HeaderEventOf<H264HdrPictParSet>(event)) return OnPictParSet(e, result);
  if (auto* e = HeaderEventOf<H264HdrSEI>(event)) return OnSEI(e, result);
  if (auto* e = HeaderEventOf<H264HdrAccessUD>(event)) return OnAccessUD(e, result);
  if (auto* e = HeaderEventOf<H264HdrFiller>(event)) return OnFiller(e, result);
  return false;
}

bool H264Stream::AnnounceUnit(E_H264StreamState state, SPL::BaseEvent* event, const H264NalHeader& header,
                              SPL::EventResult* result) {
  Announce(state, event);
  result->consumed = header.start_code_length;
  return true;
}

bool H264Stream::OnSeqParSet(BaseEventParser<H264HdrSeqParSet>* event, SPL::EventResult* result) {
  return AnnounceUnit(SeqParSet, event, *event->GetHeader(), result);
}
bool H264Stream::OnPictParSet(BaseEventParser<H264HdrPictParSet>* event, SPL::EventResult* result) {
  return AnnounceUnit(PictParSet, event, *event->GetHeader(), result);
}
bool H264Stream::OnSEI(BaseEventParser<H264HdrSEI>* event, SPL::EventResult* result) {
  return AnnounceUnit(SEI, event, *event->GetHeader(), result);
}
bool H264Stream::OnSlice(BaseEventParser<H264HdrSlice>* event, SPL::EventResult* result) {
  return AnnounceUnit(Slice, event, *event->GetHeader(), result);
}
bool H264Stream::OnAccessUD(BaseEventParser<H264HdrAccessUD>* event, SPL::EventResult* result) {
  return AnnounceUnit(AccessUD, event, *event->GetHeader(), result);
}
bool H264Stream::OnFiller(BaseEventParser<H264HdrFiller>* event, SPL::EventResult* result) {
  return AnnounceUnit(Filler, event, *event->GetHeader(), result);
}

}  // namespace SPL_H264
