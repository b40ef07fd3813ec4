#pragma once
// The elements of H.264: sequence and picture parameter sets, SEI, slices,
// access unit delimiters and filler data, each describing itself as
// coloured text. Parameter sets, SEI and slices add their detail lines only
// while open.
//
// A parameter set is kept once, as an immutable snapshot that its own
// element and every slice read with it share. A slice keeps the pair of
// sets it was read with (the picture parameter set it names and that set's
// sequence parameter set), so later sets with the same ids never change how
// an earlier slice is described. Slices and SEI messages keep only the
// fields their descriptions show: a stream has tens of millions of slices.

#include <cstdint>
#include <memory>

#include "analyser/model/syntax_element.h"
#include "analyser/model/text_block.h"
#include "spl/h264/h264_hdr_access_ud.h"
#include "spl/h264/h264_hdr_filler.h"
#include "spl/h264/h264_hdr_pict_par_set.h"
#include "spl/h264/h264_hdr_sei.h"
#include "spl/h264/h264_hdr_seq_par_set.h"
#include "spl/h264/h264_hdr_slice.h"
#include "spl/h264/h264_hrd_parameters.h"
#include "spl/h264/h264_sei_buffering_period.h"

using H264SeqParSetSnapshot = std::shared_ptr<const SPL_H264::H264HdrSeqParSet>;
using H264PictParSetSnapshot = std::shared_ptr<const SPL_H264::H264HdrPictParSet>;

// The parameter sets a slice was read with. Slices point at it without
// owning it: whoever makes them keeps it for as long (CElementStore::Keep).
struct H264SliceContext {
  H264SeqParSetSnapshot seqParSet;
  H264PictParSetSnapshot pictParSet;
};

class CH264HdrSeqParSetElement : public CSyntaxElement {
 public:
  // sps must not be null.
  CH264HdrSeqParSetElement(int64_t position, H264SeqParSetSnapshot sps);
  void Describe(CTextBlock& block) const override;
  // One HRD record (NAL or VCL) of the VUI.
  static void DescribeHrd(const SPL_H264::H264HrdParameters& hrd, CTextBlock& block);

  const H264SeqParSetSnapshot header;
};

class CH264HdrPictParSetElement : public CSyntaxElement {
 public:
  // pps must not be null.
  CH264HdrPictParSetElement(int64_t position, H264PictParSetSnapshot pps);
  void Describe(CTextBlock& block) const override;

  const H264PictParSetSnapshot header;
};

// What an SEI description shows: the message types read, the picture
// timing values and, when the unit has one, its buffering period.
struct CH264SeiFields {
  CH264SeiFields() = default;
  explicit CH264SeiFields(const SPL_H264::H264HdrSEI& sei);
  bool HasPayloadType(uint32_t type) const { return type < 32 && (payloadTypes >> type & 1); }

  uint32_t payloadTypes = 0;  // bit t: a message of type t (below 32) was read
  uint32_t cpb_removal_delay = 0;
  uint32_t dpb_output_delay = 0;
  uint32_t pic_struct = 0;
  uint32_t num_clock_ts = 0;
  std::unique_ptr<const SPL_H264::H264SeiBufferingPeriod> buffering_period;
};

class CH264HdrSEIElement : public CSyntaxElement {
 public:
  CH264HdrSEIElement(int64_t position, const SPL_H264::H264HdrSEI& sei);
  CH264HdrSEIElement(int64_t position, CH264SeiFields&& fields);
  void Describe(CTextBlock& block) const override;

  const CH264SeiFields header;
};

// The slice header fields a slice description shows, under the library's
// names, in the fewest bytes their ranges allow.
struct CH264SliceFields {
  // Every field is left for the caller to set.
  CH264SliceFields() = default;
  explicit CH264SliceFields(const SPL_H264::H264HdrSlice& slice);

  uint32_t first_mb_in_slice;
  int32_t delta_pic_order_cnt_bottom;
  int32_t delta_pic_order_cnt[2];
  uint16_t frame_num;          // at most 16 bits
  uint16_t pic_order_cnt_lsb;  // at most 16 bits
  uint16_t idr_pic_id;
  uint8_t nal_ref_idc;
  uint8_t nal_unit_type;
  uint8_t slice_type;
  uint8_t pic_parameter_set_id;
  uint8_t redundant_pic_cnt;
  uint8_t num_ref_idx_L0_active_minus1;
  uint8_t num_ref_idx_L1_active_minus1;
  uint8_t luma_log2_weight_denom;
  uint8_t chroma_log2_weight_denom;
  uint8_t cabac_init_idc;
  uint8_t disable_deblocking_filter_idc;
  int8_t slice_qp_delta;
  int8_t slice_qs_delta;
  int8_t slice_alpha_c0_offset_div2;
  int8_t slice_beta_offset_div2;
  bool field_pic_flag : 1;
  bool bottom_field_flag : 1;
  bool direct_spatial_mv_pred_flag : 1;
  bool num_ref_idx_active_override_flag : 1;
  bool ref_pic_list_reordering_flag_l0 : 1;
  bool ref_pic_list_reordering_flag_l1 : 1;
  bool no_output_of_prior_pics_flag : 1;
  bool long_term_reference_flag : 1;
  bool adaptive_ref_pic_marking_mode_flag : 1;
  bool sp_for_switch_flag : 1;
};

class CH264HdrSliceElement : public CSyntaxElement {
 public:
  // context: the sets the slice was read with, kept by the caller for as
  // long as the element (null when unknown: only the fields that need no
  // set are shown). pictureCount: pictures begun up to and including this
  // slice's.
  CH264HdrSliceElement(int64_t position, const SPL_H264::H264HdrSlice& slice, const H264SliceContext* context,
                       int64_t pictureCount);
  CH264HdrSliceElement(int64_t position, const CH264SliceFields& fields, const H264SliceContext* context,
                       int64_t pictureCount);
  void Describe(CTextBlock& block) const override;

  // The sets the slice was read with, or null.
  const SPL_H264::H264HdrSeqParSet* SeqParSet() const { return context ? context->seqParSet.get() : nullptr; }
  const SPL_H264::H264HdrPictParSet* PictParSet() const { return context ? context->pictParSet.get() : nullptr; }

  const CH264SliceFields header;
  const H264SliceContext* const context;
  const int64_t pictureCount;  // the first picture's slices have 1 and show "# 0"
};

// An access unit delimiter comes with every picture and carries one value.
struct CH264AccessUDFields {
  explicit CH264AccessUDFields(const SPL_H264::H264HdrAccessUD& aud) : primary_pic_type(aud.primary_pic_type) {}
  explicit CH264AccessUDFields(uint8_t primaryPicType) : primary_pic_type(primaryPicType) {}
  uint8_t primary_pic_type;
};

class CH264HdrAccessUDElement : public CSyntaxElement {
 public:
  CH264HdrAccessUDElement(int64_t position, const SPL_H264::H264HdrAccessUD& aud);
  CH264HdrAccessUDElement(int64_t position, const CH264AccessUDFields& fields);
  void Describe(CTextBlock& block) const override;

  const CH264AccessUDFields header;
};

// A filler unit shows only where it lies.
class CH264HdrFillerElement : public CSyntaxElement {
 public:
  explicit CH264HdrFillerElement(int64_t position);
  CH264HdrFillerElement(int64_t position, const SPL_H264::H264HdrFiller&) : CH264HdrFillerElement(position) {}
  void Describe(CTextBlock& block) const override;
};
