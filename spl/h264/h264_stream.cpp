/*
 * Routes parsed H.264 units to listeners by two paths. OnEvent picks the handler from the header
 * type, and the handler announces the unit as a stream state and sets how many bytes are consumed.
 * Listeners that are also an H264UnitSink then get a typed call, for which they are kept in
 * unitSinks_ as well as in the base class's list.
 */
#include "spl/h264/h264_stream.h"

#include <algorithm>

namespace SPL_H264 {

using SPL::BaseEventParser;

namespace {
// The states a sink is told by its calls, not through Notify.
constexpr uint64_t kToldSinks = SPL::StateBit(SeqParSet) | SPL::StateBit(PictParSet) | SPL::StateBit(SEI) |
                                SPL::StateBit(Slice) | SPL::StateBit(AccessUD);
}  // namespace

void H264Stream::AddListener(SPL::BaseNotify* listener) {
  auto* sink = dynamic_cast<H264UnitSink*>(listener);
  if (!sink) {
    StreamStateHelper::AddListener(listener);
    return;
  }
  // The states in kToldSinks are left out here because AnnounceUnit delivers them by typed call;
  // without the mask a sink would be told of such a unit twice. Filler has no typed call and is
  // not in the mask.
  AddListenerExcept(listener, kToldSinks);
  // The search keeps a sink that is added twice from getting each call twice. The pointers are not
  // owned, so a sink must be removed before it is destroyed.
  if (std::find(unitSinks_.begin(), unitSinks_.end(), sink) == unitSinks_.end()) unitSinks_.push_back(sink);
}

void H264Stream::RemoveListener(SPL::BaseNotify* listener) {
  StreamStateHelper::RemoveListener(listener);
  if (auto* sink = dynamic_cast<H264UnitSink*>(listener))
    unitSinks_.erase(std::remove(unitSinks_.begin(), unitSinks_.end(), sink), unitSinks_.end());
}

// An event with another header type returns false and leaves result untouched.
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

// Only the start code is consumed, not the unit: with a 4-byte start code, consumed is 4.
bool H264Stream::AnnounceUnit(E_H264StreamState state, SPL::BaseEvent* event, const H264NalHeader& header,
                              SPL::EventResult* result) {
  Announce(state, event);
  result->consumed = header.start_code_length;
  return true;
}

// call selects the sink method, so one template serves every unit type that has a typed call.
// Announce runs first, and result is already filled in when the sinks are called.
template <class Header>
bool H264Stream::AnnounceUnit(E_H264StreamState state, BaseEventParser<Header>* event, SPL::EventResult* result,
                              void (H264UnitSink::*call)(H264Stream&, const BaseEventParser<Header>&)) {
  AnnounceUnit(state, event, *event->GetHeader(), result);
  for (size_t i = 0; i < unitSinks_.size(); ++i) (unitSinks_[i]->*call)(*this, *event);
  return true;
}

bool H264Stream::OnSeqParSet(BaseEventParser<H264HdrSeqParSet>* event, SPL::EventResult* result) {
  return AnnounceUnit(SeqParSet, event, result, &H264UnitSink::OnH264SeqParSet);
}
bool H264Stream::OnPictParSet(BaseEventParser<H264HdrPictParSet>* event, SPL::EventResult* result) {
  return AnnounceUnit(PictParSet, event, result, &H264UnitSink::OnH264PictParSet);
}
bool H264Stream::OnSEI(BaseEventParser<H264HdrSEI>* event, SPL::EventResult* result) {
  return AnnounceUnit(SEI, event, result, &H264UnitSink::OnH264SEI);
}
bool H264Stream::OnSlice(BaseEventParser<H264HdrSlice>* event, SPL::EventResult* result) {
  return AnnounceUnit(Slice, event, result, &H264UnitSink::OnH264Slice);
}
bool H264Stream::OnAccessUD(BaseEventParser<H264HdrAccessUD>* event, SPL::EventResult* result) {
  return AnnounceUnit(AccessUD, event, result, &H264UnitSink::OnH264AccessUD);
}
// Passing the header selects the overload without a sink call, so sinks hear of filler only
// through Notify.
bool H264Stream::OnFiller(BaseEventParser<H264HdrFiller>* event, SPL::EventResult* result) {
  return AnnounceUnit(Filler, event, *event->GetHeader(), result);
}

}  // namespace SPL_H264
