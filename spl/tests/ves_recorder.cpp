/*
 * Turns stream notifications into a list of self-contained events and renders them as text for
 * comparison. Notify offers the current event to Keep once per header type, and the one whose type
 * matches appends a copy to the recorder's events. Describe then flattens an event into a line,
 * taking the coded fields from SyntaxFields and the computed ones from DerivedFields. Both return
 * ordered lists, so two runs compare equal only if their fields come in the same order.
 */
#include "spl/tests/ves_recorder.h"

#include <gtest/gtest.h>

#include <sstream>

#include "spl/base_event_parser.h"

namespace spl_test {

using namespace SPL_VES;

namespace {

// Inherits from every lambda given and merges their call operators into one overload set, so that
// std::visit picks the lambda by the header's type. A variant alternative without a matching
// lambda fails to compile.
template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
// Deduces the base types from the lambdas in the braces, since closure types have no name to write
// out.
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// Appends the event if it carries a Header, and otherwise returns false with the list untouched,
// so that calls for different types can be chained.
template <class Header>
bool Keep(SPL::StreamStateHelper* source, std::vector<VesEvent>& events) {
  // The cast is the type test: it gives null for an event of another header type, and also when
  // the source has no event.
  auto* event = dynamic_cast<SPL::BaseEventParser<Header>*>(source->GetEvent());
  if (!event) return false;
  // The header is copied into the variant by value, so the record does not depend on the parser's
  // header once the notification is over.
  events.push_back({static_cast<E_VESStreamState>(source->GetState()), event->GetOffset(), *event->GetHeader()});
  return true;
}

}  // namespace

// Fields that are coded only under a condition are listed only when that condition holds, so a
// value left in an absent field cannot cause a mismatch. User data has no fields to compare and
// gives an empty list.
Fields SyntaxFields(const VesHeader& header) {
  return std::visit(
      Overloaded{
          [](const VESSeqHdr& h) {
            // The header's vbv_buffer_size is listed as vbv_buffer_size_value, the name used for
            // comparison.
            return Fields{{"horizontal_size_value", h.horizontal_size_value},
                          {"vertical_size_value", h.vertical_size_value},
                          {"aspect_ratio_information", h.aspect_ratio_information},
                          {"frame_rate_code", h.frame_rate_code},
                          {"bit_rate_value", h.bit_rate_value},
                          {"marker_bit", h.marker_bit},
                          {"vbv_buffer_size_value", h.vbv_buffer_size},
                          {"constrained_parameters_flag", h.constrained_parameters_flag},
                          {"load_intra_quantiser_matrix", h.load_intra_quantiser_matrix},
                          {"load_non_intra_quantiser_matrix", h.load_non_intra_quantiser_matrix}};
          },
          [](const VESSeqExt& h) {
            return Fields{{"profile_and_level_indication", h.profile_and_level_indication},
                          {"progressive_sequence", h.progressive_sequence},
                          {"chroma_format", h.chroma_format},
                          {"horizontal_size_extension", h.horizontal_size_extension},
                          {"vertical_size_extension", h.vertical_size_extension},
                          {"bit_rate_extension", h.bit_rate_extension},
                          {"marker_bit", h.marker_bit},
                          {"vbv_buffer_size_extension", h.vbv_buffer_size_extension},
                          {"low_delay", h.low_delay},
                          {"frame_rate_extension_n", h.frame_rate_extension_n},
                          {"frame_rate_extension_d", h.frame_rate_extension_d}};
          },
          [](const VESGop& h) {
            // trace_headers reads the time code as one 25-bit field.
            const int64_t timeCode = int64_t{h.drop_frame_flag} << 24 | int64_t{h.time_code_hours} << 19 |
                                     int64_t{h.time_code_minutes} << 13 | 1 << 12 |
                                     int64_t{h.time_code_seconds} << 6 | h.time_code_pictures;
            // Bit 12 of the time code is the marker bit, set here as a constant and not taken from
            // the header. For 01:02:03 and picture 4 without drop frame, the sum is 524288 + 16384
            // + 4096 + 192 + 4 = 544964.
            return Fields{{"time_code", timeCode}, {"closed_gop", h.closed_gop}, {"broken_link", h.broken_link}};
          },
          [](const VESPictureHdr& h) {
            Fields f{{"temporal_reference", h.temporal_reference},
                     {"picture_coding_type", h.picture_coding_type},
                     {"vbv_delay", h.vbv_delay}};
            if (h.picture_coding_type == Picture_P || h.picture_coding_type == Picture_B) {
              f.push_back({"full_pel_forward_vector", h.full_pel_forward_vector});
              f.push_back({"forward_f_code", h.forward_f_code});
            }
            if (h.picture_coding_type == Picture_B) {
              f.push_back({"full_pel_backward_vector", h.full_pel_backward_vector});
              f.push_back({"backward_f_code", h.backward_f_code});
            }
            return f;
          },
          [](const VESPictureCodingExt& h) {
            Fields f{{"f_code[0][0]", h.f_code[0][0]},
                     {"f_code[0][1]", h.f_code[0][1]},
                     {"f_code[1][0]", h.f_code[1][0]},
                     {"f_code[1][1]", h.f_code[1][1]},
                     {"intra_dc_precision", h.intra_dc_precision},
                     {"picture_structure", h.picture_structure},
                     {"top_field_first", h.top_field_first},
                     {"frame_pred_frame_dct", h.frame_pred_frame_dct},
                     {"concealment_motion_vectors", h.concealment_motion_vectors},
                     {"q_scale_type", h.q_scale_type},
                     {"intra_vlc_format", h.intra_vlc_format},
                     {"alternate_scan", h.alternate_scan},
                     {"repeat_first_field", h.repeat_first_field},
                     {"chroma_420_type", h.chroma_420_type},
                     {"progressive_frame", h.progressive_frame},
                     {"composite_display_flag", h.composite_display_flag}};
            // The composite display fields follow their flag in the bitstream only when it is set:
            // 16 fields without them, 21 with them.
            if (h.composite_display_flag) {
              f.push_back({"v_axis", h.v_axis});
              f.push_back({"field_sequence", h.field_sequence});
              f.push_back({"sub_carrier", h.sub_carrier});
              f.push_back({"burst_amplitude", h.burst_amplitude});
              f.push_back({"sub_carrier_phase", h.sub_carrier_phase});
            }
            return f;
          },
          [](const VESHdrSeqDisplayExt& h) {
            Fields f{{"video_format", h.video_format}, {"colour_description", h.colour_description}};
            // The colour fields lie between their flag and the display sizes in the bitstream, so
            // they must be appended before the sizes to keep the order.
            if (h.colour_description) {
              f.push_back({"colour_primaries", h.colour_primaries});
              f.push_back({"transfer_characteristics", h.transfer_characteristics});
              f.push_back({"matrix_coefficients", h.matrix_coefficients});
            }
            f.push_back({"display_horizontal_size", h.display_horizontal_size});
            f.push_back({"marker_bit", h.marker_bit});
            f.push_back({"display_vertical_size", h.display_vertical_size});
            return f;
          },
          [](const VESHdrUserData&) { return Fields{}; },
      },
      header);
}

// Lists values that are computed and not read directly. Only sequence headers and sequence
// extensions have them here; other headers give an empty list.
Fields DerivedFields(const VesHeader& header) {
  if (const auto* h = std::get_if<VESSeqHdr>(&header)) {
    // Fractional values are scaled and rounded to integers so that they compare exactly: a frame
    // rate of 30000/1001 gives 29970.03, plus 0.5, cut to 29970. The frame period is cast without
    // that rounding.
    return {{"=width", h->width},
            {"=height", h->height},
            {"=frame_rate_x1000", static_cast<int64_t>(h->frame_rate * 1000 + 0.5)},
            {"=pel_aspect_ratio_x10000", static_cast<int64_t>(h->pel_aspect_ratio * 10000 + 0.5)},
            {"=frame_period", static_cast<int64_t>(h->frame_period)},
            {"=bit_rate", h->bit_rate},
            {"=is_mpeg2", h->is_mpeg2}};
  }
  if (const auto* h = std::get_if<VESSeqExt>(&header))
    return {{"=profile", h->profile}, {"=level", h->level}, {"=chroma_kind", h->chroma_kind}};
  return {};
}

// An event without fields, such as user data, still yields its state and offset, so a missing or
// moved one shows up in a comparison.
std::string Describe(const VesEvent& event) {
  std::ostringstream out;
  out << "state " << event.state << " @" << event.offset;
  for (const auto& [name, value] : SyntaxFields(event.header)) out << ' ' << name << '=' << value;
  for (const auto& [name, value] : DerivedFields(event.header)) out << ' ' << name << '=' << value;
  return out.str();
}

// Keeps one line per event in order, so an index into the result is also an index into the events.
std::vector<std::string> Describe(const std::vector<VesEvent>& events) {
  std::vector<std::string> lines;
  for (const auto& e : events) lines.push_back(Describe(e));
  return lines;
}

// The closing check relies on E_VESStreamState numbering its states in the order of the VesHeader
// alternatives, from 0 for VESSeqHdr to 6 for VESHdrUserData. Reordering either one alone makes it
// fail.
void VesRecorder::Notify(SPL::StreamStateHelper* source) {
  // The chain stops at the first match, so a notification adds at most one event.
  const bool kept = Keep<VESSeqHdr>(source, events) || Keep<VESSeqExt>(source, events) ||
                    Keep<VESGop>(source, events) || Keep<VESPictureHdr>(source, events) ||
                    Keep<VESPictureCodingExt>(source, events) || Keep<VESHdrSeqDisplayExt>(source, events) ||
                    Keep<VESHdrUserData>(source, events);
  EXPECT_TRUE(kept) << "state " << source->GetState() << " announced without a header event";
  // EXPECT_TRUE does not leave the function, and without this return events.back() could read an
  // empty list or check the previous event.
  if (!kept) return;
  // The state must name the header the event carries.
  EXPECT_EQ(events.back().state, static_cast<E_VESStreamState>(events.back().header.index()));
}

}  // namespace spl_test
