// The descriptions of H.264 SEI, slices, access unit delimiters and filler
// data (the parameter sets are in h264_parameter_set_elements.cpp).

#include "analyser/model/h264_elements.h"

#include <fmt/printf.h>

#include <algorithm>
#include <iterator>
#include <new>
#include <utility>

#include "analyser/model/element_kind.h"
#include "analyser/model/field_line.h"
#include "spl/h264/h264_sei_pic_timing.h"

using namespace SPL_H264;

namespace {

constexpr int32_t kSliceLevel = 6;  // the slice's own fields and its sub-headings
using namespace video_indent;

constexpr COLORREF kMiscColour = element_colour::kH264Misc;
// COLORREF packs its bytes as 0x00BBGGRR, so the constants here read backwards from web colours:
// kIdrColour, 0x0000FF, is pure red, and the 0xFF0000 that SliceTitleColour returns for P slices
// is blue.
constexpr COLORREF kSeiFieldColour = 0x00ACAC;
constexpr COLORREF kSliceFieldColour = 0x646400;
constexpr COLORREF kPictureNumberColour = 0xAD49B6;
constexpr COLORREF kReorderingColour = 0x64C864;
constexpr COLORREF kWeightColour = 0x649664;
constexpr COLORREF kMarkingColour = 0x64AA64;
constexpr COLORREF kIdrColour = 0x0000FF;

// Payload types the SEI description names (and the order it shows them in).
constexpr uint32_t kNamedPayloadTypes = std::size(kSeiPayloadTypeNames);

// The slice title's colour by slice_type; types above 9 are white, as their
// title "Unknown" is.
COLORREF SliceTitleColour(uint32_t sliceType) {
  if (sliceType > 9) return 0xFFFFFF;
  // Types 5 to 9 mean the same as 0 to 4, with the added promise that the whole picture uses that
  // type. Type 7 therefore folds to 2 and is coloured as I.
  switch (sliceType % 5) {
    case SliceP:
    case SliceSI:
      return 0xFF0000;
    case SliceB:
      return 0x00C800;
    default:  // I, SP
      return 0x0000FF;
  }
}

// These tests take the raw slice_type, so each lists both values of a type: B is 1 and 6. A type
// above 9 belongs to no group, which makes a negated test such as !IsIOrSI true for it.
bool IsB(uint32_t t) { return t == 1 || t == 6; }
bool IsIOrSI(uint32_t t) { return t == 2 || t == 4 || t == 7 || t == 9; }
bool IsPOrSP(uint32_t t) { return t == 0 || t == 3 || t == 5 || t == 8; }
bool IsSP(uint32_t t) { return t == 3 || t == 8; }
bool IsSPOrSI(uint32_t t) { return t == 3 || t == 4 || t == 8 || t == 9; }

// Takes the message by reference, so the caller must know that its buffering period exists.
// Describe learns this from the payload type bit.
void DescribeBufferingPeriod(const H264SeiBufferingPeriod& bp, CTextBlock& block) {
  const COLORREF c = kSeiFieldColour;
  FieldLine(block, c, kFieldIndent, "seq_paramater_set_id = %d", bp.seq_parameter_set_id);
  // The message keeps as many entries as a valid count allows.
  const uint32_t nal = std::min(bp.nal_count, H264SeiBufferingPeriod::kMaxCpbCount);
  // One line per entry: a nal_count of 2 prints entries 0 and 1, and a count of 0 prints nothing.
  // The VCL entries have their own count and are bounded separately.
  for (uint32_t i = 0; i < nal; ++i)
    FieldLine(block, c, kLevel1, "nal_initial_cpb_removal_delay[%d] = %d, nal_initial_cpb_removal_delay_offset[%d] = %d",
              i, bp.nal_initial_cpb_removal_delay[i], i, bp.nal_initial_cpb_removal_delay_offset[i]);
  const uint32_t vcl = std::min(bp.vcl_count, H264SeiBufferingPeriod::kMaxCpbCount);
  for (uint32_t i = 0; i < vcl; ++i)
    FieldLine(block, c, kLevel1, "vcl_initial_cpb_removal_delay[%d] = %d, vcl_initial_cpb_removal_delay_offset[%d] = %d",
              i, bp.vcl_initial_cpb_removal_delay[i], i, bp.vcl_initial_cpb_removal_delay_offset[i]);
}

}  // namespace

// ---------------------------------------------------------------- SEI

CH264SeiFields::CH264SeiFields(const H264HdrSEI& sei)
    : cpb_removal_delay(sei.pic_timing.cpb_removal_delay),
      dpb_output_delay(sei.pic_timing.dpb_output_delay),
      pic_struct(sei.pic_timing.pic_struct),
      num_clock_ts(sei.pic_timing.num_clock_ts) {
  // Reduces the messages to a bit set by payload type: type 1 sets 0x2, type 5 sets 0x20. Messages
  // of the same type share a bit, so they are described once. Types from 32 up are skipped because
  // a 32-bit value cannot be shifted that far; they leave no trace in the description.
  for (const H264SeiMessage& m : sei.messages)
    if (m.payloadType < 32) payloadTypes |= 1u << m.payloadType;
  // Without memory for it the buffering period is left out, as an unread one is.
  if (HasPayloadType(SeiBufferingPeriod))
    buffering_period.reset(new (std::nothrow) H264SeiBufferingPeriod(sei.buffering_period));
  // Keeps the bit and the pointer in step: the bit may stay set only while buffering_period holds
  // a message. Describe dereferences the pointer on the strength of the bit alone, so a change to
  // one must keep the other matching.
  if (!buffering_period) payloadTypes &= ~(1u << SeiBufferingPeriod);
}

// Reduces the parsed header to the fields the description needs, so the element does not refer to
// the parser's header afterwards.
CH264HdrSEIElement::CH264HdrSEIElement(int64_t position, const H264HdrSEI& sei)
    : CSyntaxElement(position), header(sei) {
  SetKind(kKindH264SEI);
}

// For fields already extracted, as when OnSei finds that they do not fit a packed record. They are
// moved because the buffering period is owned through a pointer; the caller's fields are spent
// afterwards.
CH264HdrSEIElement::CH264HdrSEIElement(int64_t position, CH264SeiFields&& fields)
    : CSyntaxElement(position), header(std::move(fields)) {
  SetKind(kKindH264SEI);
}

// An open element lists each named payload type present, with detail lines for buffering period
// and picture timing. A unit carrying only types beyond the name table shows its title alone.
void CH264HdrSEIElement::Describe(CTextBlock& block) const {
  const CH264SeiFields& h = header;
  block.AddLine(TitleLine(Position(), "H264 SEI", kMiscColour));
  // By type, not in the order of the messages.
  for (uint32_t type = 0; type < kNamedPayloadTypes; ++type) {
    if (!h.HasPayloadType(type)) continue;
    // The name goes through "%s" so that it is printed as text and never read as a format itself.
    FieldLine(block, kMiscColour, kFieldIndent, "%s", kSeiPayloadTypeNames[type]);
    // Closed: the first type's name alone.
    if (!IsOpen()) return;
    if (type == SeiBufferingPeriod) {
      DescribeBufferingPeriod(*h.buffering_period, block);
    } else if (type == SeiPicTiming) {
      FieldLine(block, kSeiFieldColour, kLevel1, "cpb_removal_delay = %d, dpb_output_delay = %d", h.cpb_removal_delay,
                h.dpb_output_delay);
      FieldLine(block, kSeiFieldColour, kLevel1, "pic_struct = %d (%s), num_clock_ts = %d", h.pic_struct,
                NameOf(kPicStructNames, h.pic_struct), h.num_clock_ts);
    }
  }
}

// ---------------------------------------------------------------- slice

// A stream has tens of millions of slices: their elements stay this small.
static_assert(sizeof(CH264HdrSliceElement) <= 72);

// Narrows the parsed values to the small types that keep a slice element within its size limit.
// The casts keep only the low bits, so a value beyond the field's range changes: a
// pic_parameter_set_id of 256 would be stored as 0. OnSlice looks up the parameter sets with the
// id from the parsed header, before this narrowing.
CH264SliceFields::CH264SliceFields(const H264HdrSlice& s)
    : first_mb_in_slice(s.first_mb_in_slice),
      delta_pic_order_cnt_bottom(s.delta_pic_order_cnt_bottom),
      delta_pic_order_cnt{s.delta_pic_order_cnt[0], s.delta_pic_order_cnt[1]},
      frame_num(static_cast<uint16_t>(s.frame_num)),
      pic_order_cnt_lsb(static_cast<uint16_t>(s.pic_order_cnt_lsb)),
      idr_pic_id(static_cast<uint16_t>(s.idr_pic_id)),
      nal_ref_idc(s.nal_ref_idc),
      nal_unit_type(s.nal_unit_type),
      slice_type(s.slice_type),
      pic_parameter_set_id(static_cast<uint8_t>(s.pic_parameter_set_id)),
      redundant_pic_cnt(static_cast<uint8_t>(s.redundant_pic_cnt)),
      num_ref_idx_L0_active_minus1(static_cast<uint8_t>(s.num_ref_idx_L0_active_minus1)),
      num_ref_idx_L1_active_minus1(static_cast<uint8_t>(s.num_ref_idx_L1_active_minus1)),
      luma_log2_weight_denom(s.pred_weight_table.luma_log2_weight_denom),
      chroma_log2_weight_denom(s.pred_weight_table.chroma_log2_weight_denom),
      cabac_init_idc(static_cast<uint8_t>(s.cabac_init_idc)),
      disable_deblocking_filter_idc(static_cast<uint8_t>(s.disable_deblocking_filter_idc)),
      slice_qp_delta(static_cast<int8_t>(s.slice_qp_delta)),
      slice_qs_delta(s.slice_qs_delta),
      slice_alpha_c0_offset_div2(static_cast<int8_t>(s.slice_alpha_c0_offset_div2)),
      slice_beta_offset_div2(static_cast<int8_t>(s.slice_beta_offset_div2)),
      field_pic_flag(s.field_pic_flag),
      bottom_field_flag(s.bottom_field_flag),
      direct_spatial_mv_pred_flag(s.direct_spatial_mv_pred_flag),
      num_ref_idx_active_override_flag(s.num_ref_idx_active_override_flag),
      ref_pic_list_reordering_flag_l0(s.ref_pic_list_reordering.ref_pic_list_reordering_flag_l0),
      ref_pic_list_reordering_flag_l1(s.ref_pic_list_reordering.ref_pic_list_reordering_flag_l1),
      no_output_of_prior_pics_flag(s.dec_ref_pic_marking.no_output_of_prior_pics_flag),
      long_term_reference_flag(s.dec_ref_pic_marking.long_term_reference_flag),
      adaptive_ref_pic_marking_mode_flag(s.dec_ref_pic_marking.adaptive_ref_pic_marking_mode_flag),
      sp_for_switch_flag(s.sp_for_switch_flag) {}

// The sets come as a plain pointer that conveys no ownership, so they must outlive the element.
// Describe copes with absent sets by leaving out the lines that depend on them.
CH264HdrSliceElement::CH264HdrSliceElement(int64_t position, const H264HdrSlice& slice,
                                           const H264SliceContext* sets, int64_t count)
    : CSyntaxElement(position), header(slice), context(sets), pictureCount(count) {
  SetKind(kKindH264Slice);
}

CH264HdrSliceElement::CH264HdrSliceElement(int64_t position, const CH264SliceFields& fields,
                                           const H264SliceContext* sets, int64_t count)
    : CSyntaxElement(position), header(fields), context(sets), pictureCount(count) {
  SetKind(kKindH264Slice);
}

// Follows the conditions of the slice header syntax, so a field appears only where the stream
// would have carried it. Many of those conditions are in the parameter sets; without them the
// dependent lines are dropped rather than shown with values that were never read.
void CH264HdrSliceElement::Describe(CTextBlock& block) const {
  const CH264SliceFields& h = header;
  const COLORREF c = kSliceFieldColour;
  const uint32_t type = h.slice_type;
  // IDR is a property of the NAL unit, not of slice_type, and its colour takes precedence over the
  // one for the type.
  const bool idr = h.nal_unit_type == NalSliceIdr;
  CTextLine title = TitleLine(Position(), fmt::sprintf("%s slice ", SliceTypeName(type)),
                              idr ? kIdrColour : SliceTitleColour(type));
  // The consumer's count is already 1 for slices of the first picture, so one is subtracted to
  // number pictures from 0: a count of 1 shows as "# 0".
  title.AddRun(CTextRun(fmt::sprintf("# %d", pictureCount - 1), kPictureNumberColour, 0));
  block.AddLine(title);
  FieldLine(block, c, kSliceLevel, "first_mb_in_slice = %d", h.first_mb_in_slice);
  if (!IsOpen()) return;
  FieldLine(block, c, kSliceLevel, "slice_type = %d", h.slice_type);
  FieldLine(block, c, kSliceLevel, "pic_parameter_set_id = %d", h.pic_parameter_set_id);
  FieldLine(block, c, kSliceLevel, "frame_num = %d", h.frame_num);
  const H264HdrSeqParSet* sps = SeqParSet();
  const H264HdrPictParSet* pps = PictParSet();
  // A sequence with frame_mbs_only_flag set has no field pictures, and its slices carry neither of
  // these flags.
  if (sps && !sps->frame_mbs_only_flag) {
    FieldLine(block, c, kFieldIndent, "field_pic_flag = %u", h.field_pic_flag);
    if (h.field_pic_flag) FieldLine(block, c, kLevel1, "bottom_field_flag = %u", h.bottom_field_flag);
  }
  if (idr) FieldLine(block, c, kFieldIndent, "idr_pic_id = %d", h.idr_pic_id);
  // The second, bottom field delta is sent only when the picture parameter set announces it and
  // the slice codes a whole frame; a single field has no other field to offset. Both picture order
  // count types below use this condition.
  const bool bottomInFrame = pps && pps->pic_order_present_flag && !h.field_pic_flag;
  if (sps && sps->pic_order_cnt_type == 0) {
    FieldLine(block, c, kFieldIndent, "pic_order_cnt_lsb = %d", h.pic_order_cnt_lsb);
    if (bottomInFrame) FieldLine(block, c, kLevel1, "delta_pic_order_cnt_bottom = %d", h.delta_pic_order_cnt_bottom);
  }
  // Type 1 sends deltas unless the sequence declares them always zero. Type 2 derives the order
  // from frame_num, so neither block prints anything for it.
  if (sps && sps->pic_order_cnt_type == 1 && !sps->delta_pic_order_always_zero_flag) {
    FieldLine(block, c, kFieldIndent, "delta_pic_order_cnt[0] = %d", h.delta_pic_order_cnt[0]);
    if (bottomInFrame) FieldLine(block, c, kLevel1, "delta_pic_order_cnt[1] = %d", h.delta_pic_order_cnt[1]);
  }
  if (pps && pps->redundant_pic_cnt_present_flag)
    FieldLine(block, c, kFieldIndent, "redundant_pic_cnt = %u", h.redundant_pic_cnt);
  if (IsB(type)) FieldLine(block, c, kFieldIndent, "direct_spatial_mv_pred_flag = %d", h.direct_spatial_mv_pred_flag);
  if (IsPOrSP(type) || IsB(type)) {
    FieldLine(block, c, kFieldIndent, "num_ref_idx_active_override_flag = %d", h.num_ref_idx_active_override_flag);
    // Without the override the slice uses the default counts of its picture parameter set, so none
    // are shown here. The values are one less than the count: 0 means one active reference.
    if (h.num_ref_idx_active_override_flag) {
      FieldLine(block, c, kLevel1, "num_ref_idx_L0_active_minus1 = %d", h.num_ref_idx_L0_active_minus1);
      if (IsB(type)) FieldLine(block, c, kLevel2, "num_ref_idx_L1_active_minus1 = %d", h.num_ref_idx_L1_active_minus1);
    }
  }
  FieldLine(block, kReorderingColour, kSliceLevel, "ref_pic_list_reordering():");
  if (!IsIOrSI(type))
    FieldLine(block, kReorderingColour, kFieldIndent, "ref_pic_list_reordering_flag_l0 = %d",
              h.ref_pic_list_reordering_flag_l0);
  if (IsB(type))
    FieldLine(block, kReorderingColour, kFieldIndent, "ref_pic_list_reordering_flag_l1 = %d",
              h.ref_pic_list_reordering_flag_l1);
  // The table is sent only for explicit weighting. For B slices that is weighted_bipred_idc 1;
  // with 2 the decoder derives the weights from picture distances, and there is no table to show.
  if (pps && ((pps->weighted_pred_flag && IsPOrSP(type)) || (pps->weighted_bipred_idc == 1 && IsB(type)))) {
    FieldLine(block, kWeightColour, kSliceLevel, "pred_weight_table():");
    FieldLine(block, kWeightColour, kFieldIndent, "luma_log2_weight_denom = %d", h.luma_log2_weight_denom);
    FieldLine(block, kWeightColour, kFieldIndent, "chroma_log2_weight_denom = %d", h.chroma_log2_weight_denom);
  }
  // A nal_ref_idc of 0 marks a picture that is not used for reference, so its slices carry no
  // marking syntax.
  if (h.nal_ref_idc != 0) {
    FieldLine(block, kMarkingColour, kSliceLevel, "dec_ref_pic_marking():");
    if (idr) {
      FieldLine(block, kMarkingColour, kFieldIndent, "no_output_of_prior_pics_flag = %d", h.no_output_of_prior_pics_flag);
      FieldLine(block, kMarkingColour, kFieldIndent, "long_term_reference_flag = %d", h.long_term_reference_flag);
    } else {
      FieldLine(block, kMarkingColour, kFieldIndent, "adaptive_ref_pic_marking_mode_flag = %d",
                h.adaptive_ref_pic_marking_mode_flag);
    }
  }
  if (pps && pps->entropy_coding_mode_flag && !IsIOrSI(type))
    FieldLine(block, c, kFieldIndent, "cabac_init_idc = %d", h.cabac_init_idc);
  FieldLine(block, c, kSliceLevel, "slice_qp_delta = %d", h.slice_qp_delta);
  if (IsSP(type)) FieldLine(block, c, kLevel1, "sp_for_switch_flag = %d", h.sp_for_switch_flag);
  if (IsSPOrSI(type)) FieldLine(block, c, kFieldIndent, "slice_qs_delta = %d", h.slice_qs_delta);
  if (pps && pps->deblocking_filter_control_present_flag) {
    FieldLine(block, c, kFieldIndent, "disable_deblocking_filter_idc = %d", h.disable_deblocking_filter_idc);
    // The value 1 switches the deblocking filter off, and no offsets follow it. Both 0 and 2 keep
    // the filter on, with offsets stored halved: 3 stands for 6.
    if (h.disable_deblocking_filter_idc != 1) {
      FieldLine(block, c, kLevel1, "slice_alpha_c0_offset_div2 = %d", h.slice_alpha_c0_offset_div2);
      FieldLine(block, c, kLevel1, "slice_beta_offset_div2 = %d", h.slice_beta_offset_div2);
    }
  }
}

// ---------------------------------------------------------------- access unit delimiter, filler

CH264HdrAccessUDElement::CH264HdrAccessUDElement(int64_t position, const H264HdrAccessUD& aud)
    : CSyntaxElement(position), header(aud) {
  SetKind(kKindH264AccessUD);
}

CH264HdrAccessUDElement::CH264HdrAccessUDElement(int64_t position, const CH264AccessUDFields& fields)
    : CSyntaxElement(position), header(fields) {
  SetKind(kKindH264AccessUD);
}

// Shows the title alone whether open or closed; the picture type held in the header is not
// printed.
void CH264HdrAccessUDElement::Describe(CTextBlock& block) const {
  block.AddLine(TitleLine(Position(), "H264 AUD", kMiscColour));
}

// A filler unit has nothing to keep beyond its position and kind.
CH264HdrFillerElement::CH264HdrFillerElement(int64_t position) : CSyntaxElement(position) {
  SetKind(kKindH264Filler);
}

void CH264HdrFillerElement::Describe(CTextBlock& block) const {
  block.AddLine(TitleLine(Position(), "H264 Filler", kMiscColour));
}
