/*
 * Turns MPEG-1/2 video headers into titled, coloured lines of text. Most elements can be built
 * from the parser's header or from a kept form, which is a shared snapshot for sequence headers
 * and extensions and a copy for groups of pictures, pictures and coding extensions; the first
 * constructor converts and delegates to the second. Describe then writes the title and the fields
 * in stream order from the stored values alone. Those with optional detail stop early while
 * closed; the sequence header, display extension and user data read the same open or closed.
 */
#include "analyser/model/ves_elements.h"

#include <fmt/printf.h>

#include <memory>
#include <string>
#include <utility>

#include "analyser/model/description_lines.h"
#include "analyser/model/element_kind.h"

using namespace SPL_VES;

namespace {

constexpr int32_t kFieldIndent = 7;
constexpr int32_t kSubFieldIndent = 8;  // fields that apply to some coding types or flags only

constexpr COLORREF kHeaderColour = element_colour::kVesHeader;
constexpr COLORREF kPictureColour = element_colour::kVesPictureCodingExt;  // picture fields and numbers

// text is not owned. It points to string literals, which live as long as the program; a formatted
// temporary would dangle here.
struct PictureTitle {
  const char* text;
  COLORREF colour;
};

PictureTitle TitleOfCodingType(int32_t type) {
  switch (type) {
    case Picture_I: return {"Picture Header - I Frame", 0x0000FF};
    case Picture_P: return {"Picture Header - P Frame", 0xFF0000};
    case Picture_B: return {"Picture Header - B Frame", 0x00C800};
    case Picture_D: return {"Picture Header - D Frame", 0x646464};
    default: return {"Picture Header - UNKNOWN FRAME", 0x646464};
  }
}

}  // namespace

// Makes a copy of its own, so the caller's header need not outlive the element.
CVESSeqHdrElement::CVESSeqHdrElement(int64_t position, const VESSeqHdr& h)
    : CVESSeqHdrElement(position, std::make_shared<const VESSeqHdr>(h)) {}

// header is set from *shared_ and not from h, which the move has already emptied. Members are
// initialised in the order the class declares them, so shared_ must stand before header there. h
// must not be null.
CVESSeqHdrElement::CVESSeqHdrElement(int64_t position, std::shared_ptr<const VESSeqHdr> h)
    : CSyntaxElement(position), shared_(std::move(h)), header(*shared_) {
  SetKind(kKindVESSeqHdr);
}

void CVESSeqHdrElement::Describe(CTextBlock& block) const {
  const VESSeqHdr& h = header;
  const COLORREF c = kHeaderColour;
  block.AddLine(TitleLine(Position(), "Sequence Header", c));
  Field(block, c, kFieldIndent, "horizontal_size_value = %d", int{h.horizontal_size_value});
  Field(block, c, kFieldIndent, "vertical_size_value = %d", int{h.vertical_size_value});
  // The coded value comes first and the parser's derived value follows in brackets; nothing is
  // computed here.
  Field(block, c, kFieldIndent, "aspect_ratio_information = %d (%f)", int{h.aspect_ratio_information},
        h.pel_aspect_ratio);
  Field(block, c, kFieldIndent, "frame_rate_code = %d (%f)", int{h.frame_rate_code}, h.frame_rate);
  Field(block, c, kFieldIndent, "bit_rate_value = %d (%d)", h.bit_rate_value, h.bit_rate);
  Field(block, c, kFieldIndent, "marker_bit = %u", h.marker_bit);
  // A marker bit is 1 in a valid stream. With 0 the fields behind it may be misread, so the
  // description ends with the marker line, which still shows the bad value.
  if (h.marker_bit != 1) return;
  Field(block, c, kFieldIndent, "vbv_buffer_size = %d", int{h.vbv_buffer_size});
  Field(block, c, kFieldIndent, "constrained_parameters_flag = %u", h.constrained_parameters_flag);
  Field(block, c, kFieldIndent, "load_intra_quantiser_matrix  = %u", h.load_intra_quantiser_matrix);
  Field(block, c, kFieldIndent, "load_non_intra_quantiser_matrix  = %u", h.load_non_intra_quantiser_matrix);
}

CVESSeqExtElement::CVESSeqExtElement(int64_t position, const VESSeqExt& h)
    : CVESSeqExtElement(position, std::make_shared<const VESSeqExt>(h)) {}

// h must not be null, and shared_ must be declared before header, as for the sequence header.
CVESSeqExtElement::CVESSeqExtElement(int64_t position, std::shared_ptr<const VESSeqExt> h)
    : CSyntaxElement(position), shared_(std::move(h)), header(*shared_) {
  SetKind(kKindVESSeqExt);
}

void CVESSeqExtElement::Describe(CTextBlock& block) const {
  const VESSeqExt& h = header;
  const COLORREF c = kHeaderColour;
  block.AddLine(TitleLine(Position(), "Sequence Extention", c));
  // This line and the title are what a closed element shows. The number is the raw indication that
  // covers both parts, while the names come from the separate profile and level fields.
  Field(block, c, kFieldIndent, "profile_and_level_indication = %d (%s@%s)", int{h.profile_and_level_indication},
        NameOf(kProfileNames, h.profile), NameOf(kLevelNames, h.level));
  if (!IsOpen()) return;
  Field(block, c, kFieldIndent, "progressive_sequence  = %u", h.progressive_sequence);
  Field(block, c, kFieldIndent, "chroma_format = %d (%s)", int{h.chroma_format}, NameOf(kChromaKindNames, h.chroma_kind));
  Field(block, c, kFieldIndent, "horizontal_size_extension = %d", int{h.horizontal_size_extension});
  Field(block, c, kFieldIndent, "vertical_size_extension = %d", int{h.vertical_size_extension});
  Field(block, c, kFieldIndent, "bit_rate_extension = %d", int{h.bit_rate_extension});
  Field(block, c, kFieldIndent, "marker_bit = %u", h.marker_bit);
  // The size, delay and frame rate fields behind a bad marker are left out, so an open element
  // then ends with "marker_bit = 0".
  if (h.marker_bit != 1) return;
  Field(block, c, kFieldIndent, "vbv_buffer_size_extension = %d", h.vbv_buffer_size_extension);
  Field(block, c, kFieldIndent, "low_delay = %d", h.low_delay);
  Field(block, c, kFieldIndent, "frame_rate_extension_n = %d", int{h.frame_rate_extension_n});
  Field(block, c, kFieldIndent, "frame_rate_extension_d = %d", int{h.frame_rate_extension_d});
}

// Takes the values out of the parser's header, so an element or record made from the copy does not
// need h afterwards.
CVESGopCopy::CVESGopCopy(const VESGop& h)
    : drop_frame_flag(static_cast<uint8_t>(h.drop_frame_flag)),
      time_code_hours(h.time_code_hours),
      time_code_minutes(h.time_code_minutes),
      time_code_seconds(h.time_code_seconds),
      time_code_pictures(h.time_code_pictures),
      closed_gop(h.closed_gop),
      broken_link(h.broken_link) {}

// Converts and delegates, so an element made from a live header and one made from a stored copy
// give the same text.
CVESGopElement::CVESGopElement(int64_t position, const VESGop& h, int64_t gopNumber)
    : CVESGopElement(position, CVESGopCopy(h), gopNumber) {}

CVESGopElement::CVESGopElement(int64_t position, const CVESGopCopy& h, int64_t gopNumber)
    : CSyntaxElement(position), header(h), number(gopNumber) {
  SetKind(kKindVESGop);
}

void CVESGopElement::Describe(CTextBlock& block) const {
  const CVESGopCopy& h = header;
  const COLORREF c = kHeaderColour;
  // The number is handed in and not counted here. CVESConsumer counts from 0, so the first group
  // in a stream is #0.
  block.AddLine(TitleLine(Position(), fmt::sprintf("Group of Picture Header #%ld", number), c));
  // The parts are not padded with zeros: 1 hour, 2 minutes, 3 seconds and 4 pictures give "time =
  // 1:2:3:4 ".
  Field(block, c, kFieldIndent, "time = %d:%d:%d:%d ", int{h.time_code_hours}, int{h.time_code_minutes},
        int{h.time_code_seconds}, int{h.time_code_pictures});
  if (!IsOpen()) return;
  Field(block, c, kFieldIndent, "closed_gop = %d", int{h.closed_gop});
  Field(block, c, kFieldIndent, "broken_link = %d", int{h.broken_link});
}

CVESHdrSeqDisplayExtElement::CVESHdrSeqDisplayExtElement(int64_t position, const VESHdrSeqDisplayExt& h)
    : CSyntaxElement(position), header(h) {
  SetKind(kKindVESSeqDisplayExt);
}

void CVESHdrSeqDisplayExtElement::Describe(CTextBlock& block) const {
  const VESHdrSeqDisplayExt& h = header;
  const COLORREF c = kHeaderColour;
  block.AddLine(TitleLine(Position(), "Sequence Display Extention", c));
  Field(block, c, kFieldIndent, "video_format = %d", int{h.video_format});
  Field(block, c, kFieldIndent, "colour_description = %d", h.colour_description);
  // The three colour fields are in the stream only when colour_description is 1, so for 0 there is
  // nothing read to list.
  if (h.colour_description == 1) {
    Field(block, c, kSubFieldIndent, "colour_primaries = %d", int{h.colour_primaries});
    Field(block, c, kSubFieldIndent, "transfer_characteristics = %d", int{h.transfer_characteristics});
    Field(block, c, kSubFieldIndent, "matrix_coefficients = %d", int{h.matrix_coefficients});
  }
  Field(block, c, kFieldIndent, "display_horizontal_size = %d", int{h.display_horizontal_size});
  // The marker only gets a line here and does not end the description, unlike in the sequence
  // header and sequence extension.
  Field(block, c, kFieldIndent, "marker_bit = %u", h.marker_bit);
  Field(block, c, kFieldIndent, "display_vertical_size = %d", int{h.display_vertical_size});
}

// The masks hold the fields to their coded width: three bits, 0 to 7, for the type and the f
// codes, and one bit for the flags. A type of 2 stays 2, whereas 10 would also come out as 2.
// temporal_reference and vbv_delay are taken without a mask.
CVESPictureHeaderCopy::CVESPictureHeaderCopy(const VESPictureHdr& h)
    : temporal_reference(h.temporal_reference),
      vbv_delay(h.vbv_delay),
      picture_coding_type(h.picture_coding_type & 7),
      full_pel_forward_vector(h.full_pel_forward_vector & 1),
      full_pel_backward_vector(h.full_pel_backward_vector & 1),
      forward_f_code(h.forward_f_code & 7),
      backward_f_code(h.backward_f_code & 7) {}

CVESPictureHdrElement::CVESPictureHdrElement(int64_t position, const VESPictureHdr& h, int64_t pictureNumber)
    : CVESPictureHdrElement(position, CVESPictureHeaderCopy(h), pictureNumber) {}

CVESPictureHdrElement::CVESPictureHdrElement(int64_t position, const CVESPictureHeaderCopy& h, int64_t pictureNumber)
    : CSyntaxElement(position), header(h), number(pictureNumber) {
  SetKind(kKindVESPictureHdr);
}

void CVESPictureHdrElement::Describe(CTextBlock& block) const {
  const CVESPictureHeaderCopy& h = header;
  const COLORREF c = kPictureColour;
  const PictureTitle title = TitleOfCodingType(int{h.picture_coding_type});
  CTextLine first = TitleLine(Position(), title.text, title.colour);
  // The number is a second run on the title's line, so the title keeps the colour of its frame
  // type and the number that of the fields. The first picture's line ends in " # 0".
  first.AddRun(CTextRun(fmt::sprintf(" # %ld", number), c, 0));
  block.AddLine(first);
  Field(block, c, kFieldIndent, "temporal_reference = %d", int{h.temporal_reference});
  if (!IsOpen()) return;
  Field(block, c, kFieldIndent, "picture_coding_type = %d", int{h.picture_coding_type});
  Field(block, c, kFieldIndent, "vbv_delay = %d", int{h.vbv_delay});
  // Forward fields belong to P and B pictures, which predict from an earlier picture, and backward
  // fields to B pictures alone. I, D and unknown types end with vbv_delay.
  if (h.picture_coding_type == Picture_P || h.picture_coding_type == Picture_B) {
    Field(block, c, kSubFieldIndent, "full_pel_forward_vector = %d", int{h.full_pel_forward_vector});
    Field(block, c, kSubFieldIndent, "forward_f_code = %d", int{h.forward_f_code});
  }
  if (h.picture_coding_type == Picture_B) {
    Field(block, c, kSubFieldIndent, "full_pel_backward_vector = %d", int{h.full_pel_backward_vector});
    Field(block, c, kSubFieldIndent, "backward_f_code = %d", int{h.backward_f_code});
  }
}

// f_code is copied element by element, because an array member cannot be initialised from another
// array. The masks keep two bits, 0 to 3, for the precision and structure, three bits for
// field_sequence and one for the flags; f_code and the two burst values are not masked.
CVESPictureCodingExtCopy::CVESPictureCodingExtCopy(const VESPictureCodingExt& h)
    : f_code{{h.f_code[0][0], h.f_code[0][1]}, {h.f_code[1][0], h.f_code[1][1]}},
      burst_amplitude(h.burst_amplitude),
      sub_carrier_phase(h.sub_carrier_phase),
      intra_dc_precision(h.intra_dc_precision & 3),
      picture_structure(h.picture_structure & 3),
      field_sequence(h.field_sequence & 7),
      top_field_first(h.top_field_first & 1),
      frame_pred_frame_dct(h.frame_pred_frame_dct & 1),
      concealment_motion_vectors(h.concealment_motion_vectors & 1),
      q_scale_type(h.q_scale_type & 1),
      intra_vlc_format(h.intra_vlc_format & 1),
      alternate_scan(h.alternate_scan & 1),
      repeat_first_field(h.repeat_first_field & 1),
      chroma_420_type(h.chroma_420_type & 1),
      progressive_frame(h.progressive_frame & 1),
      composite_display_flag(h.composite_display_flag & 1),
      v_axis(h.v_axis & 1),
      sub_carrier(h.sub_carrier & 1) {}

CVESPictureCodingExtElement::CVESPictureCodingExtElement(int64_t position, const VESPictureCodingExt& h)
    : CVESPictureCodingExtElement(position, CVESPictureCodingExtCopy(h)) {}

CVESPictureCodingExtElement::CVESPictureCodingExtElement(int64_t position, const CVESPictureCodingExtCopy& h)
    : CSyntaxElement(position), header(h) {
  SetKind(kKindVESPictureCodingExt);
}

void CVESPictureCodingExtElement::Describe(CTextBlock& block) const {
  const CVESPictureCodingExtCopy& h = header;
  const COLORREF c = kPictureColour;
  block.AddLine(TitleLine(Position(), "Picture Coding Extention", c));
  // This one code stays visible while the element is closed. The first index is the direction, 0
  // forward and 1 backward, and the second the component, 0 horizontal and 1 vertical.
  Field(block, c, kFieldIndent, "f_code[0][0] = %d", int{h.f_code[0][0]});
  if (!IsOpen()) return;
  Field(block, c, kFieldIndent, "f_code[0][1] = %d", int{h.f_code[0][1]});
  Field(block, c, kFieldIndent, "f_code[1][0] = %d", int{h.f_code[1][0]});
  Field(block, c, kFieldIndent, "f_code[1][1] = %d", int{h.f_code[1][1]});
  Field(block, c, kFieldIndent, "intra_dc_precision = %d", int{h.intra_dc_precision});
  Field(block, c, kFieldIndent, "picture_structure = %d (%s)", int{h.picture_structure},
        NameOf(kPictureStructureNames, int{h.picture_structure}));
  Field(block, c, kFieldIndent, "top_field_first = %d", int{h.top_field_first});
  Field(block, c, kFieldIndent, "frame_pred_frame_dct = %d", int{h.frame_pred_frame_dct});
  Field(block, c, kFieldIndent, "concealment_motion_vectors = %u", unsigned{h.concealment_motion_vectors});
  Field(block, c, kFieldIndent, "q_scale_type = %u", unsigned{h.q_scale_type});
  Field(block, c, kFieldIndent, "intra_vlc_format = %u", unsigned{h.intra_vlc_format});
  Field(block, c, kFieldIndent, "alternate_scan = %u", unsigned{h.alternate_scan});
  Field(block, c, kFieldIndent, "repeat_first_field = %u", unsigned{h.repeat_first_field});
  Field(block, c, kFieldIndent, "chroma_420_type = %u", unsigned{h.chroma_420_type});
  Field(block, c, kFieldIndent, "progressive_frame = %u", unsigned{h.progressive_frame});
  Field(block, c, kFieldIndent, "composite_display_flag = %u", unsigned{h.composite_display_flag});
  // The fields below are in the stream only when the flag is 1. They are the last of the header,
  // so returning here skips nothing else.
  if (h.composite_display_flag != 1) return;
  Field(block, c, kSubFieldIndent, "v_axis = %u", unsigned{h.v_axis});
  Field(block, c, kSubFieldIndent, "field_sequence = %d", int{h.field_sequence});
  Field(block, c, kSubFieldIndent, "sub_carrier = %u", unsigned{h.sub_carrier});
  Field(block, c, kSubFieldIndent, "burst_amplitude = %d", int{h.burst_amplitude});
  Field(block, c, kSubFieldIndent, "sub_carrier_phase = %d", int{h.sub_carrier_phase});
}

CVESHdrUserDataElement::CVESHdrUserDataElement(int64_t position, const VESHdrUserData& h)
    : CSyntaxElement(position), header(h) {
  SetKind(kKindVESUserData);
}

// Only a title is shown; the header is kept in the element, but its content is not printed.
void CVESHdrUserDataElement::Describe(CTextBlock& block) const {
  block.AddLine(TitleLine(Position(), "User Data {}", kHeaderColour));
}
