/*
 * Records what an H.264 stream announces and turns it into named values that tests can compare.
 * Notify copies each header together with the parameter sets it refers to, and SyntaxFields later
 * runs the header's own Syntax over a lister, which needs those sets to know which fields exist.
 * Describe puts the result into text. The sets are learned from the announcements themselves, so a
 * slice's SPS and PPS have to be announced before it.
 */
#include "spl/tests/h264_recorder.h"

#include <gtest/gtest.h>

#include <sstream>

#include "spl/base_event_parser.h"

namespace spl_test {

using namespace SPL_H264;

namespace {

// Joins the call operators of several lambdas in one object, so that std::visit picks the lambda
// by header type.
template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

Fields NalFields(const H264NalHeader& h) {
  return {{"forbidden_zero_bit", 0}, {"nal_ref_idc", h.nal_ref_idc}, {"nal_unit_type", h.nal_unit_type}};
}

// Splits a value the way SEI messages code it: 600 gives 255, 255 and a last byte of 90, while 255
// gives 255 and a last byte of 0.
void ByteRun(Fields& f, const char* last, uint32_t value) {
  for (; value >= 255; value -= 255) f.push_back({"ff_byte", 255});
  f.push_back({last, value});
}

// Null when there is no event or it carries another header type, which lets Notify try the types
// in turn.
template <class Header>
const Header* Get(SPL::StreamStateHelper* source) {
  auto* event = dynamic_cast<SPL::BaseEventParser<Header>*>(source->GetEvent());
  return event ? event->GetHeader() : nullptr;
}

}  // namespace

Fields SyntaxFields(const H264Event& event) {
  H264SyntaxLister io;
  // Each lambda takes its header by value: the event is const, and Syntax runs on the copy.
  std::visit(Overloaded{
                 [&](H264HdrSeqParSet h) {
                   io.fields = NalFields(h);
                   h.Syntax(io);
                 },
                 [&](H264HdrPictParSet h) {
                   io.fields = NalFields(h);
                   h.Syntax(io, event.sps.get());
                   // slice_group_id values are not kept.
                   std::erase_if(io.fields, [](const auto& f) { return f.first.starts_with("slice_group_id["); });
                 },
                 [&](H264HdrSEI h) {
                   io.fields = NalFields(h);
                   // Payloads other than these two are listed by type and size alone.
                   for (const H264SeiMessage& m : h.messages) {
                     ByteRun(io.fields, "last_payload_type_byte", m.payloadType);
                     ByteRun(io.fields, "last_payload_size_byte", m.payloadSize);
                     if (m.payloadType == SeiBufferingPeriod)
                       h.buffering_period.Syntax(io, [&event](uint32_t) { return event.sps.get(); });
                     if (m.payloadType == SeiPicTiming && event.sps) h.pic_timing.Syntax(io, *event.sps);
                   }
                 },
                 [&](H264HdrSlice h) {
                   io.fields = NalFields(h);
                   // Without both sets only the NAL header fields are listed.
                   if (event.sps && event.pps) h.Syntax(io, *event.sps, *event.pps);
                 },
                 [&](H264HdrAccessUD h) {
                   io.fields = NalFields(h);
                   io.fields.push_back({"primary_pic_type", h.primary_pic_type});
                 },
                 [&](H264HdrFiller h) { io.fields = NalFields(h); },
             },
             event.header);
  return io.fields;
}

std::string Describe(const H264Event& event) {
  std::ostringstream s;
  s << "state " << event.state << " @" << event.offset << ":";
  for (const auto& [name, value] : SyntaxFields(event)) s << ' ' << name << '=' << value;
  if (event.state == Slice) s << " new=" << event.newPicture << " number=" << event.pictureNumber;
  return s.str();
}

std::vector<std::string> Describe(const std::vector<H264Event>& events) {
  std::vector<std::string> lines;
  for (const auto& e : events) lines.push_back(Describe(e));
  return lines;
}

void H264Recorder::Notify(SPL::StreamStateHelper* source) {
  const auto state = static_cast<E_H264StreamState>(source->GetState());
  const int64_t offset = source->GetEvent() ? source->GetEvent()->GetOffset() : -1;
  if (const auto* h = Get<H264HdrSeqParSet>(source)) {
    // Events share this copy, so a later set under the same id leaves those already recorded with
    // the one they were announced under.
    auto copy = std::make_shared<const H264HdrSeqParSet>(*h);
    sps_[h->seq_parameter_set_id] = copy;
    // Only the first SPS becomes active on arrival; after that the slices decide.
    if (!active_) active_ = copy;
    events.push_back({state, offset, *h});
  } else if (const auto* h = Get<H264HdrPictParSet>(source)) {
    auto copy = std::make_shared<const H264HdrPictParSet>(*h);
    pps_[h->pic_parameter_set_id] = copy;
    events.push_back({state, offset, *h, sps_[h->seq_parameter_set_id], copy});
  } else if (const auto* h = Get<H264HdrSEI>(source)) {
    // A buffering period names its SPS by id. Other messages, picture timing among them, are read
    // with the active one.
    auto sps = h->buffering_period.present ? sps_[h->buffering_period.seq_parameter_set_id] : active_;
    events.push_back({state, offset, *h, sps});
  } else if (const auto* h = Get<H264HdrSlice>(source)) {
    auto pps = pps_[h->pic_parameter_set_id];
    auto sps = pps ? sps_[pps->seq_parameter_set_id] : nullptr;
    // The failure does not stop the recording: the event is still kept, with whatever sets were
    // found.
    if (!pps || !sps) ADD_FAILURE() << "slice without its parameter sets at " << offset;
    H264Event e{state, offset, *h, sps, pps};
    if (sps) {
      active_ = sps;
      // The slice goes in first, since the two calls below report on the slice just added.
      slices_.AddSlice(*h, *sps);
      e.newPicture = slices_.IsNewPicture();
      e.pictureNumber = slices_.GetPictureNumber();
    }
    events.push_back(std::move(e));
  } else if (const auto* h = Get<H264HdrAccessUD>(source)) {
    events.push_back({state, offset, *h});
  } else if (const auto* h = Get<H264HdrFiller>(source)) {
    events.push_back({state, offset, *h});
  } else {
    ADD_FAILURE() << "unexpected announcement, state " << state;
  }
}

}  // namespace spl_test
