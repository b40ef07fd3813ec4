/*
 * Walks the slices of a picture and writes what they hold into the caller's macroblock records.
 * BeginPicture sets up the per-macroblock states and the slice numbering, and must come before the
 * picture's WalkSlice calls, which have to arrive in ascending address order. WalkSlice checks the
 * headers, gathers the parameters and runs ReadSliceData with a CABAC or CAVLC reader. The results
 * reach the records through a RecordSink, whose last address and counts then feed the statistics
 * and the clean-up after an error.
 */
#include <algorithm>
#include <cstdint>

#include "outside/h264walk/h264walk.h"
#include "outside/h264walk/h264walk_bits.h"
#include "outside/h264walk/h264walk_cabac.h"
#include "outside/h264walk/h264walk_cavlc.h"
#include "outside/h264walk/h264walk_record.h"
#include "outside/h264walk/h264walk_slice_data.h"
#include "spl/h264/h264_hdr_slice.h"

namespace h264walk {

using namespace avc_records;

namespace {

// Puts each macroblock the slice reads into its record.
class RecordSink final : public MbSink {
 public:
  RecordSink(AvcMbInfo* mbs, size_t count, int width, bool mbaff, bool bottomField, bool bSlice, int chroma)
      : mbs_(mbs), count_(count), width_(width), mbaff_(mbaff), bottomField_(bottomField), bSlice_(bSlice),
        chroma_(chroma) {}

  // Counting goes on even when the address has no record, so the statistics do not depend on the
  // array's size.
  void Macroblock(int addr, const MbState& state, const MbSyntax& syntax, int64_t bits) override {
    if (AvcMbInfo* mb = At(addr)) {
      const bool bottom = mbaff_ ? addr % 2 == 1 : bottomField_;
      FillRecord(state, syntax, bSlice_, chroma_, bottom, bits, *mb);
    }
    Count(addr, state);
  }
  void Skipped(int addr, const MbState& state, bool bSlice) override {
    if (AvcMbInfo* mb = At(addr)) FillSkipRecord(state, bSlice, mbaff_ ? addr % 2 == 1 : bottomField_, *mb);
    Count(addr, state);
  }
  // Rewrites the field bit in both directions and the reference indices with it. The counts and
  // the last address stay as they are, since this corrects a record and reports no new macroblock.
  void FieldFlagChanged(int addr, const MbState& state) override {
    if (AvcMbInfo* mb = At(addr)) {
      if (state.field) mb->flags |= kAvcMbField;
      else mb->flags &= ~static_cast<uint32_t>(kAvcMbField);
      FillRefIdx(state, *mb);
    }
  }
  // The record of macroblock address addr, or null past the array.
  AvcMbInfo* At(int addr) const {
    size_t index;
    if (mbaff_) {
      const int pair = addr / 2;
      // MBAFF addresses run down each pair before moving right. At width 10, address 23 is the
      // bottom of pair 11, so row 3, column 1, index 31.
      index = static_cast<size_t>((pair / width_) * 2 + addr % 2) * static_cast<size_t>(width_) +
              static_cast<size_t>(pair % width_);
    } else {
      // A negative address turns into a huge index here and fails the bound below.
      index = static_cast<size_t>(addr);
    }
    return index < count_ ? &mbs_[index] : nullptr;
  }
  int Last() const { return last_; }
  int Direct() const { return direct_; }
  int UnknownRefs() const { return unknown_; }

 private:
  // last_ is simply overwritten, so it is the highest address only while macroblocks arrive in
  // ascending order.
  void Count(int addr, const MbState& state) {
    if (state.direct8x8) ++direct_;
    if (state.direct8x8 && state.direct_refs_unknown) ++unknown_;
    last_ = addr;
  }

  AvcMbInfo* mbs_;
  size_t count_;
  int width_;
  bool mbaff_, bottomField_, bSlice_;
  int chroma_;
  int last_ = -1;
  int direct_ = 0;
  int unknown_ = 0;
};

// Clears what the walker writes in a record it could not finish.
void ClearWalkerFields(AvcMbInfo& mb) {
  mb.kind = 0;
  mb.mb_type = 0;
  // The slice type and intra bits survive; every other flag is dropped.
  mb.flags &= kAvcMbSliceTypeMask | kAvcMbIntra;
  mb.coded_block_bits[0] = mb.coded_block_bits[1] = 0;
  mb.intra16x16_pred_mode = 0;
  mb.intra_chroma_pred_mode = 0;
  for (uint8_t& s : mb.sub_partition_mode) s = 0;
  mb.size_bits = mb.mv_bits = mb.coefficient_bits = mb.intra_pred_bits = 0;
  for (int8_t& m : mb.intra4x4_pred_mode) m = 0;
}

}  // namespace

// Keeps the mbs pointer without copying, so the array must outlive the picture's WalkSlice calls.
void PictureWalker::BeginPicture(const SPL_H264::H264HdrSeqParSet& sps, const SPL_H264::H264HdrSlice& slice,
                                 AvcMbInfo* mbs, size_t count) {
  const uint64_t rows = sps.FrameHeightInMbs() / (slice.field_pic_flag ? 2 : 1);
  // Capped by the caller's array, so no state exists without a record to match.
  const uint64_t total = std::min<uint64_t>(sps.PicWidthInMbs() * rows, count);
  // A picture has at most one slice per macroblock: the next picture's
  // numbers start past every number this one can give. The states are
  // cleared only when the size changes or the numbers would run out.
  const int64_t next = static_cast<int64_t>(sliceBase_) + static_cast<int64_t>(states_.size());
  if (states_.size() != total || next + static_cast<int64_t>(total) > INT32_MAX) {
    states_.assign(static_cast<size_t>(total), MbState{});
    sliceBase_ = 0;
  } else {
    // Old states stay in place, but their slice numbers all lie below the new base. With base 200
    // and 100 states, this picture numbers its slices from 300 to 399.
    sliceBase_ = static_cast<int32_t>(next);
  }
  mbs_ = mbs;
  count_ = count;
  // Below every address, so that a first slice starting at 0 passes the order check.
  lastAddr_ = -1;
  stats_ = WalkStats{};
}

// Returns false both for a slice it refuses and for one that breaks off. A refused or damaged
// header leaves the records untouched; only an error during the walk clears any.
bool PictureWalker::WalkSlice(const uint8_t* nal, size_t size, const SPL_H264::H264HdrSeqParSet& sps,
                              const SPL_H264::H264HdrPictParSet& pps, const SPL_H264::H264HdrSlice& slice,
                              int sliceNumber) {
  ++stats_.slices;
  auto unsupported = [&](Unsupported why) {
    ++stats_.unsupported;
    stats_.last_unsupported = why;
    return false;
  };
  if (size < 2 || states_.empty()) return unsupported(Unsupported::kNoParameterSets);
  // Partition A holds only the headers and vectors; the residual is elsewhere.
  const int nalType = nal[0] & 0x1F;
  if (nalType >= 2 && nalType <= 4) return unsupported(Unsupported::kDataPartitioning);
  if (pps.num_slice_groups_minus1 > 0) return unsupported(Unsupported::kSliceGroups);
  if (sps.residue_transform_flag) return unsupported(Unsupported::kSeparatePlanes);
  const bool mbaff = sps.mb_adaptive_frame_field_flag && !slice.field_pic_flag;
  const int width = static_cast<int>(sps.PicWidthInMbs());
  const int total = static_cast<int>(states_.size());
  // Clamped into this picture's own range, or the number could collide with those the next picture
  // gives out.
  const int number = sliceBase_ + std::clamp(sliceNumber, 0, total - 1);
  // With MBAFF the header counts pairs, so 5 means address 10.
  const int first = static_cast<int>(slice.first_mb_in_slice) * (mbaff ? 2 : 1);
  if (first <= lastAddr_) return unsupported(Unsupported::kSliceOrder);
  // A header pointing past the picture or its own unit is damaged, not unsupported.
  auto damaged = [&] {
    ++stats_.errors;
    return false;
  };
  if (first >= total) return damaged();

  SliceParams p;
  // Slice types 5 to 9 repeat 0 to 4, so 7 is the same kind as 2.
  p.kind = static_cast<SliceKind>(slice.slice_type % 5);
  p.mbaff = mbaff;
  p.field_pic = slice.field_pic_flag != 0;
  p.chroma_array_type = static_cast<int>(sps.ChromaArrayType());
  p.num_ref_idx_minus1[0] = static_cast<int>(slice.num_ref_idx_L0_active_minus1);
  p.num_ref_idx_minus1[1] = static_cast<int>(slice.num_ref_idx_L1_active_minus1);
  p.transform_8x8_mode = pps.transform_8x8_mode_flag != 0;
  p.direct_8x8_inference = sps.direct_8x8_inference_flag != 0;
  p.direct_spatial = slice.direct_spatial_mv_pred_flag != 0;
  p.constrained_intra_pred = pps.constrained_intra_pred_flag != 0;
  // The cap holds a damaged header to 14 bits.
  p.bit_depth_luma = 8 + static_cast<int>(std::min<uint32_t>(sps.bit_depth_luma_minus8, 6));
  p.bit_depth_chroma = 8 + static_cast<int>(std::min<uint32_t>(sps.bit_depth_chroma_minus8, 6));
  const int cat = p.chroma_array_type;
  // Chroma size per macroblock: 8x8 for 4:2:0, 8x16 for 4:2:2 and 16x16 for 4:4:4.
  p.mb_width_c = cat == 0 ? 0 : cat == 3 ? 16 : 8;
  p.mb_height_c = cat == 0 ? 0 : cat == 1 ? 8 : 16;
  if (sps.chroma_format_idc == 0) p.mb_width_c = p.mb_height_c = 0;
  p.qp_bd_offset_y = 6 * (p.bit_depth_luma - 8);
  const int qp = 26 + pps.pic_init_qp_minus26 + slice.slice_qp_delta;

  const std::span<const uint8_t> rbsp = RbspView(nal + 1, size - 1, rbsp_);
  SliceBits bits(rbsp.data(), rbsp.size());
  // slice_data_bit counts from the byte after the NAL header, where the view starts, and is
  // checked against the view's size before the skip.
  if (static_cast<int64_t>(slice.slice_data_bit) > bits.Size()) return damaged();
  bits.SkipLong(static_cast<int64_t>(slice.slice_data_bit));

  Neighbours nb;
  nb.Bind(states_.data(), width, mbaff, p.mb_width_c, p.mb_height_c);
  const bool bottomField = slice.field_pic_flag && slice.bottom_field_flag;
  RecordSink sink(mbs_, count_, width, mbaff, bottomField, p.kind == SliceKind::kB, cat);
  bool ok;
  // Both branches run the same walk; only the entropy reader differs, and only CABAC needs the QP
  // and slice kind to start.
  if (pps.entropy_coding_mode_flag) {
    CabacReader reader(bits, qp, static_cast<int>(slice.cabac_init_idc), p.kind);
    ok = ReadSliceData(reader, p, states_.data(), total, first, number, qp, nb, sink);
  } else {
    CavlcReader reader(bits);
    ok = ReadSliceData(reader, p, states_.data(), total, first, number, qp, nb, sink);
  }
  const int last = sink.Last();
  // Counts the span of addresses: first 10 and last 14 make 5. A slice that delivered nothing
  // leaves last at -1 and adds 0.
  stats_.macroblocks += last >= first ? last - first + 1 : 0;
  stats_.direct_macroblocks += sink.Direct();
  stats_.unknown_ref_macroblocks += sink.UnknownRefs();
  if (!ok) {
    ++stats_.errors;
    // The macroblocks after the error keep nothing of the walk, up to the
    // next slice's first one, which is not known here: the rest of the
    // picture, which a later slice overwrites.
    for (int addr = std::max(last + 1, first); addr < total; ++addr)
      if (AvcMbInfo* mb = sink.At(addr)) ClearWalkerFields(*mb);
  }
  // At least first, even when nothing was read, so a repeat of the same slice is refused as out of
  // order.
  lastAddr_ = std::max(last, first);
  return ok;
}

}  // namespace h264walk
