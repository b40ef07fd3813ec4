#pragma once
// slice_header() (7.3.3) of NAL unit types 1 and 5. A slice is read with
// the picture parameter set it names and that set's sequence parameter set.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "spl/h264/h264_dec_ref_pic_marking.h"
#include "spl/h264/h264_hdr_pict_par_set.h"
#include "spl/h264/h264_hdr_seq_par_set.h"
#include "spl/h264/h264_nal_header.h"
#include "spl/h264/h264_parameter_sets.h"
#include "spl/h264/h264_pred_weight_table.h"
#include "spl/h264/h264_ref_pic_list_reordering.h"
#include "spl/h264/h264_syntax.h"

namespace SPL_H264 {

// slice_type % 5 (Table 7-6).
enum E_H264SliceKind : uint8_t { SliceP = 0, SliceB = 1, SliceI = 2, SliceSP = 3, SliceSI = 4 };

// Names of slice_type 0..9 as the analyser shows them.
inline constexpr const char* kSliceTypeNames[10] = {"P", "B", "I ", "SP", "SI", "P", "B", "I ", "SP", "SI"};
// The name of slice_type, "Unknown" above 9.
const char* SliceTypeName(uint32_t slice_type);

// The fields of a slice header, kept apart so that a reset is one clear:
// every field's default is zero (H264HdrSlice::Reset relies on it).
struct H264SliceFields {
  uint32_t first_mb_in_slice = 0;
  uint8_t slice_type = 0;
  uint32_t pic_parameter_set_id = 0;
  uint8_t colour_plane_id = 0;
  uint32_t frame_num = 0;
  int32_t field_pic_flag = 0;
  int32_t bottom_field_flag = 0;
  uint32_t idr_pic_id = 0;
  uint32_t pic_order_cnt_lsb = 0;
  int32_t delta_pic_order_cnt_bottom = 0;
  int32_t delta_pic_order_cnt[2] = {};
  uint32_t redundant_pic_cnt = 0;
  int32_t direct_spatial_mv_pred_flag = 0;
  int32_t num_ref_idx_active_override_flag = 0;
  // The PPS's defaults unless overridden.
  uint32_t num_ref_idx_L0_active_minus1 = 0;
  uint32_t num_ref_idx_L1_active_minus1 = 0;
  H264RefPicListReordering ref_pic_list_reordering;
  H264PredWeightTable pred_weight_table;
  H264DecRefPicMarking dec_ref_pic_marking;
  uint32_t cabac_init_idc = 0;
  int32_t slice_qp_delta = 0;
  int32_t sp_for_switch_flag = 0;
  int8_t slice_qs_delta = 0;
  uint32_t disable_deblocking_filter_idc = 0;
  int32_t slice_alpha_c0_offset_div2 = 0;
  int32_t slice_beta_offset_div2 = 0;
  uint32_t slice_group_change_cycle = 0;
  // Where slice_data() starts: payload bits after the NAL header byte,
  // emulation-prevention bytes not counted.
  uint64_t slice_data_bit = 0;
};

class H264HdrSlice final : public H264NalHeader, public H264SliceFields {
 public:
  void Reset() override {
    H264NalHeader::Reset();
    // Every field's default is zero: one clear of the 3.5 KB (reference
    // lists, weights, marking operations) instead of building a default
    // header and copying it.
    static_assert(std::is_trivially_copyable_v<H264SliceFields>);
    std::memset(static_cast<void*>(static_cast<H264SliceFields*>(this)), 0, sizeof(H264SliceFields));
    used_ = {};
  }
  // Slices need the parameter sets: use ParseInContext.
  bool Parse(const uint8_t* data, uint32_t size) override {
    (void)data, (void)size;
    Reset();
    return false;
  }
  // The unit at data, behind its start code, with the PPS it names and that
  // PPS's SPS out of the sets a stream has sent. Fails when either is
  // missing. A parse clears of the long tables only what the last parse
  // into this header set: tables filled from outside need Reset first.
  bool ParseInContext(const uint8_t* data, uint32_t size, const H264ParameterSets& sets) {
    return ParseAfterStartCode(*this, data, size, sets);
  }
  // With the given sets, which must be the ones the slice names.
  bool ParseInContext(const uint8_t* data, uint32_t size, const H264HdrSeqParSet& sps, const H264HdrPictParSet& pps) {
    return ParseAfterStartCode(*this, data, size, sps, pps);
  }
  // The same from the NAL header byte on.
  bool ParseNal(const uint8_t* nal, uint32_t size, const H264ParameterSets& sets);
  bool ParseNal(const uint8_t* nal, uint32_t size, const H264HdrSeqParSet& sps, const H264HdrPictParSet& pps);

  bool IsIdr() const { return nal_unit_type == NalSliceIdr; }
  E_H264SliceKind Kind() const { return static_cast<E_H264SliceKind>(slice_type % 5); }
  bool IsB() const { return Kind() == SliceB; }
  bool IsIntra() const { return IsIntra(Kind()); }
  // Reference picture lists the slice uses: 0, 1 (P, SP) or 2 (B).
  int32_t RefPicLists() const { return RefPicLists(Kind()); }
  // Whether the header carries pred_weight_table() under this picture
  // parameter set.
  bool HasWeightTable(const H264HdrPictParSet& pps) const { return HasWeightTable(Kind(), pps); }

  template <class IO>
  void Syntax(IO& io, const H264HdrSeqParSet& sps, const H264HdrPictParSet& pps) {
    SyntaxStart(io);
    io.Require(pic_parameter_set_id == pps.pic_parameter_set_id && pps.seq_parameter_set_id == sps.seq_parameter_set_id);
    if (io.Ok()) SyntaxRest(io, sps, pps);
  }
  // The fields before the parameter sets are needed, and the rest.
  template <class IO>
  void SyntaxStart(IO& io) {
    io.UE(first_mb_in_slice, "first_mb_in_slice", 0, 0xFFFFFFFEu);
    io.UE(slice_type, "slice_type", 0, 9);
    io.UE(pic_parameter_set_id, "pic_parameter_set_id", 0, 255);
  }
  template <class IO>
  void SyntaxRest(IO& io, const H264HdrSeqParSet& sps, const H264HdrPictParSet& pps);

 private:
  // How many entries of the long tables a parse into this header may have
  // set; the entries after them hold zeros.
  struct UsedEntries {
    uint8_t commands[2] = {};    // reference list changes of list 0, 1
    uint8_t weights[2] = {};     // weight table references of list 0, 1
    uint8_t operations = 0;      // marking operations
  };

  // The same by slice kind, for a parse that works the kind out once (its
  // reads store through references, so a member test would work it out
  // again each time).
  static bool IsIntra(E_H264SliceKind kind) { return kind == SliceI || kind == SliceSI; }
  static int32_t RefPicLists(E_H264SliceKind kind) { return IsIntra(kind) ? 0 : kind == SliceB ? 2 : 1; }
  static bool HasWeightTable(E_H264SliceKind kind, const H264HdrPictParSet& pps) {
    return (pps.weighted_pred_flag && (kind == SliceP || kind == SliceSP)) ||
           (pps.weighted_bipred_idc == 1 && kind == SliceB);
  }

  // Back to a fresh header as Reset, clearing of the long tables only what
  // the last parse set: a parse runs for every slice, and most of the 3.5 KB
  // is never used.
  void ClearParsed();
  // Resets and reads the NAL header byte of a slice unit.
  bool ReadSliceNalHeader(const uint8_t* nal, uint32_t size);
  // Reads the payload with read(bits): first in the plain window at its
  // start (nearly every slice header lies there), else, or when the header
  // reaches past it, again with the byte reader.
  template <class Read>
  bool ReadPayload(const uint8_t* nal, uint32_t size, Read read);
  // read(window) over the plain window at payload, everything it calls
  // inlined so that the window's state stays in registers; *left tells
  // whether the read went past the window.
  template <class Read>
  bool ReadInWindow(const uint8_t* payload, int32_t length, Read& read, bool* left);
  // Reads the rest of the header after SyntaxStart.
  template <class IO, class BitReader>
  bool ReadRest(IO& io, BitReader& bits, const H264HdrSeqParSet& sps, const H264HdrPictParSet& pps);

  UsedEntries used_;
};

template <class IO>
void H264HdrSlice::SyntaxRest(IO& io, const H264HdrSeqParSet& sps, const H264HdrPictParSet& pps) {
  // SyntaxStart read slice_type; nothing below changes it.
  const E_H264SliceKind kind = Kind();
  const bool isB = kind == SliceB;
  const int32_t lists = RefPicLists(kind);
  if (sps.residue_transform_flag) io.U(2, colour_plane_id, "colour_plane_id", 0, 2);
  io.U(static_cast<int32_t>(sps.log2_max_frame_num_minus4) + 4, frame_num, "frame_num");
  if (!sps.frame_mbs_only_flag) {
    io.Flag(field_pic_flag, "field_pic_flag");
    if (field_pic_flag) io.Flag(bottom_field_flag, "bottom_field_flag");
  }
  // first_mb_in_slice * (1 + MbaffFrameFlag) < PicSizeInMbs.
  const uint64_t mbaff = sps.mb_adaptive_frame_field_flag && !field_pic_flag ? 2 : 1;
  const uint64_t picSizeInMbs = sps.PicWidthInMbs() * (sps.FrameHeightInMbs() / (field_pic_flag ? 2 : 1));
  io.Require(first_mb_in_slice * mbaff < picSizeInMbs);
  if (IsIdr()) io.UE(idr_pic_id, "idr_pic_id", 0, 65535);
  const bool bottomInFrame = pps.pic_order_present_flag && !field_pic_flag;
  if (sps.pic_order_cnt_type == 0) {
    io.U(static_cast<int32_t>(sps.log2_max_pic_order_cnt_lsb_minus4) + 4, pic_order_cnt_lsb, "pic_order_cnt_lsb");
    if (bottomInFrame) io.SE(delta_pic_order_cnt_bottom, "delta_pic_order_cnt_bottom", INT32_MIN + 1, INT32_MAX);
  }
  if (sps.pic_order_cnt_type == 1 && !sps.delta_pic_order_always_zero_flag) {
    io.SE(delta_pic_order_cnt[0], {"delta_pic_order_cnt", 0}, INT32_MIN + 1, INT32_MAX);
    if (bottomInFrame) io.SE(delta_pic_order_cnt[1], {"delta_pic_order_cnt", 1}, INT32_MIN + 1, INT32_MAX);
  }
  if (pps.redundant_pic_cnt_present_flag) io.UE(redundant_pic_cnt, "redundant_pic_cnt", 0, 127);
  if (isB) io.Flag(direct_spatial_mv_pred_flag, "direct_spatial_mv_pred_flag");
  io.Infer(num_ref_idx_L0_active_minus1, pps.num_ref_idx_L0_active_minus1);
  io.Infer(num_ref_idx_L1_active_minus1, pps.num_ref_idx_L1_active_minus1);
  if (lists > 0) {
    io.Flag(num_ref_idx_active_override_flag, "num_ref_idx_active_override_flag");
    if (num_ref_idx_active_override_flag) {
      // 32 references for a field, 16 for a frame.
      const uint32_t maxMinus1 = field_pic_flag ? 31 : 15;
      io.UE(num_ref_idx_L0_active_minus1, "num_ref_idx_l0_active_minus1", 0, maxMinus1);
      if (isB) io.UE(num_ref_idx_L1_active_minus1, "num_ref_idx_l1_active_minus1", 0, maxMinus1);
    }
  }
  if (!io.Ok()) return;
  const uint32_t numRefIdx[2] = {num_ref_idx_L0_active_minus1, num_ref_idx_L1_active_minus1};
  const uint32_t maxPicNum = sps.MaxFrameNum() * (field_pic_flag ? 2 : 1);
  ref_pic_list_reordering.Syntax(io, lists, numRefIdx, maxPicNum);
  if (HasWeightTable(kind, pps)) pred_weight_table.Syntax(io, lists, sps.ChromaArrayType(), numRefIdx);
  if (nal_ref_idc != 0) dec_ref_pic_marking.Syntax(io, IsIdr());
  if (pps.entropy_coding_mode_flag && lists > 0) io.UE(cabac_init_idc, "cabac_init_idc", 0, 2);
  // SliceQPY = 26 + pic_init_qp_minus26 + slice_qp_delta lies in -QpBdOffsetY..51.
  const int32_t qpBdOffset = 6 * static_cast<int32_t>(std::min<uint32_t>(sps.bit_depth_luma_minus8, 6));
  io.SE(slice_qp_delta, "slice_qp_delta", -(26 + qpBdOffset) - 25, 51 + 26 + qpBdOffset);
  // Wide: a value read out of range (a damaged header) must not overflow here.
  const int64_t sliceQp = int64_t{26} + pps.pic_init_qp_minus26 + slice_qp_delta;
  io.Require(sliceQp >= -qpBdOffset && sliceQp <= 51);
  if (kind == SliceSP || kind == SliceSI) {
    if (kind == SliceSP) io.Flag(sp_for_switch_flag, "sp_for_switch_flag");
    io.SE(slice_qs_delta, "slice_qs_delta", -51, 51);
    const int64_t sliceQs = int64_t{26} + pps.pic_init_qs_minus26 + slice_qs_delta;
    io.Require(sliceQs >= 0 && sliceQs <= 51);
  }
  if (pps.deblocking_filter_control_present_flag) {
    io.UE(disable_deblocking_filter_idc, "disable_deblocking_filter_idc", 0, 2);
    if (disable_deblocking_filter_idc != 1) {
      io.SE(slice_alpha_c0_offset_div2, "slice_alpha_c0_offset_div2", -6, 6);
      io.SE(slice_beta_offset_div2, "slice_beta_offset_div2", -6, 6);
    }
  }
  if (pps.num_slice_groups_minus1 > 0 && pps.slice_group_map_type >= 3 && pps.slice_group_map_type <= 5) {
    // Ceil(Log2(PicSizeInMapUnits / SliceGroupChangeRate + 1)) bits.
    const uint64_t rate = uint64_t{pps.slice_group_change_rate_minus1} + 1;
    const uint64_t units = sps.PicSizeInMapUnits();
    int32_t bits = 0;
    while (bits < 32 && (rate << bits) < units + rate) ++bits;
    io.U(bits, slice_group_change_cycle, "slice_group_change_cycle");
  }
}

}  // namespace SPL_H264
