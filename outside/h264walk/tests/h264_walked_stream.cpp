/*
 * Splits an elementary stream into its NAL units, stores the parameter sets as they come and walks
 * the slices, gathering the results per picture. A slice is parsed against the sets stored before
 * it, so stream order matters. The walker, the reference model and the co-located store live for
 * the whole stream and carry state from picture to picture. Temporal direct references are
 * resolved only once a picture's last slice is in. Separate helpers collect the parameter sets
 * alone and sort walked pictures for display.
 */
#include "outside/h264walk/tests/h264_walked_stream.h"

#include <algorithm>
#include <memory>

#include "outside/common/start_code_units.h"
#include "outside/h264walk/h264walk_ref_pictures.h"
#include "outside/h264walk/h264walk_temporal_direct.h"
#include "spl/h264/h264_hdr_slice.h"
#include "spl/h264/h264_parameter_sets.h"

namespace h264walk_test {

namespace {

// PicOrderCnt of pic_order_cnt_type 0 and 2 (8.2.1.1, 8.2.1.3) in a
// stream whose pictures are frames.
class PictureOrder {
 public:
  // Call once per picture, in decoding order: each call moves on the state that the next result is
  // derived from.
  int64_t Of(const SPL_H264::H264HdrSlice& s, const SPL_H264::H264HdrSeqParSet& sps) {
    if (s.IsIdr()) {
      ++period_;
      prevMsb_ = prevLsb_ = 0;
      frameNumOffset_ = 0;
      prevFrameNum_ = 0;
    }
    int64_t poc = 0;
    if (sps.pic_order_cnt_type == 0) {
      const int64_t max = sps.MaxPicOrderCntLsb(), lsb = s.pic_order_cnt_lsb;
      int64_t msb = prevMsb_;
      // The lsb wraps, so a jump of half its range or more means a new msb. With max 16, going
      // from lsb 14 to 2 adds 16 and gives 18; a following 14 after a reference lsb of 2 takes the
      // 16 off again.
      if (lsb < prevLsb_ && prevLsb_ - lsb >= max / 2) msb += max;
      else if (lsb > prevLsb_ && lsb - prevLsb_ > max / 2) msb -= max;
      poc = msb + lsb;
      // Only reference pictures become the base for the next msb.
      if (s.nal_ref_idc) {
        prevMsb_ = msb;
        prevLsb_ = lsb;
      }
    } else {
      // A smaller frame_num means it wrapped: with a maximum of 16, going from 15 to 0 gives
      // offset 16 and order 32. A non-reference picture sorts one below a reference picture of the
      // same frame_num.
      if (!s.IsIdr() && prevFrameNum_ > s.frame_num) frameNumOffset_ += sps.MaxFrameNum();
      poc = 2 * (frameNumOffset_ + s.frame_num) - (s.nal_ref_idc ? 0 : 1);
      prevFrameNum_ = s.frame_num;
    }
    // The count of IDR pictures sits above the low 32 bits, so pictures from an IDR on sort after
    // those before it, although their order count starts again.
    return (period_ << 32) + poc;
  }

 private:
  int64_t period_ = 0, prevMsb_ = 0, prevLsb_ = 0, frameNumOffset_ = 0;
  uint32_t prevFrameNum_ = 0;
};

}  // namespace

std::vector<WalkedPicture> WalkStream(const std::vector<uint8_t>& stream) {
  std::vector<WalkedPicture> pictures;
  auto sets = std::make_unique<SPL_H264::H264ParameterSets>();
  h264walk::PictureWalker walker;
  PictureOrder order;
  int sliceNumber = 0;
  // The decoder's reference pictures, and what each picture walked whole
  // leaves for the temporal direct blocks of later ones.
  h264walk::RefPictureModel model;
  h264walk::ColocatedStore colocated;
  h264walk::PictureLists lists;
  // Must run before lists is reset and before the walker begins another picture, since it reads
  // both as the finished picture left them.
  auto finishPicture = [&] {
    if (pictures.empty() || lists.id < 0) return;
    WalkedPicture& p = pictures.back();
    // A picture with an error, an unsupported slice or macroblocks not walked is left unresolved
    // and keeps nothing for later pictures.
    const bool whole = p.stats.errors == 0 && p.stats.unsupported == 0 &&
                       static_cast<size_t>(p.stats.macroblocks) == p.mbs.size();
    if (!whole) return;
    h264walk::ColocatedRefs left;
    left.picture = lists.id;
    p.stats.unknown_ref_macroblocks =
        h264walk::ResolveTemporalDirect(walker.States(), lists, colocated, p.mbs.data(), p.mbs.size(), &left);
    // Added after resolving, so a picture is only ever resolved against those decoded before it.
    colocated.Keep(std::move(left));
  };
  outside::ForEachStartCodeUnit(stream, [&](const uint8_t* nal, size_t size) {
    const int type = nal[0] & 0x1F;
    const auto size32 = static_cast<uint32_t>(size);
    if (type == 7) {
      SPL_H264::H264HdrSeqParSet sps;
      if (sps.ParseNal(nal, size32)) sets->Store(sps);
    } else if (type == 8) {
      uint32_t spsId = 0;
      // Parsing a picture parameter set takes the sequence parameter set it refers to, so that id
      // is read ahead.
      if (!SPL_H264::H264HdrPictParSet::PeekSeqParameterSetId(nal, size32, &spsId)) return;
      SPL_H264::H264HdrPictParSet pps;
      if (pps.ParseNal(nal, size32, sets->GetSeqParSet(spsId))) sets->Store(pps);
    } else if (type == 1 || type == 5) {
      SPL_H264::H264HdrSlice slice;
      if (!slice.ParseNal(nal, size32, *sets)) return;
      const auto* pps = sets->GetPictParSet(slice.pic_parameter_set_id);
      const auto* sps = sets->GetSeqParSet(pps->seq_parameter_set_id);
      const bool mbaff = sps->mb_adaptive_frame_field_flag && !slice.field_pic_flag;
      // A picture starts where first_mb_in_slice is 0. Other slices join the latest picture, or
      // are dropped while there is none.
      if (slice.first_mb_in_slice == 0) {
        finishPicture();
        lists = h264walk::PictureLists{};
        lists.id = model.BeginPicture(*sps, slice);
        lists.frame = !slice.field_pic_flag;
        lists.mbaff = mbaff;
        lists.width_mbs = static_cast<int>(sps->PicWidthInMbs());
        WalkedPicture& p = pictures.emplace_back();
        p.width_mbs = static_cast<int>(sps->PicWidthInMbs());
        p.height_mbs = static_cast<int>(sps->FrameHeightInMbs() / (slice.field_pic_flag ? 2 : 1));
        p.mbaff = mbaff;
        p.field = slice.field_pic_flag;
        p.display_key = order.Of(slice, *sps);
        p.id = lists.id;
        p.poc = model.CurrentPoc();
        p.direct_8x8_inference = sps->direct_8x8_inference_flag != 0;
        // Sized before BeginPicture, because the walker writes its records straight into this
        // array.
        p.mbs.assign(static_cast<size_t>(p.width_mbs) * p.height_mbs, avc_records::AvcMbInfo{});
        // One walker for the whole stream, as the decoder keeps it.
        walker.BeginPicture(*sps, slice, p.mbs.data(), p.mbs.size());
        sliceNumber = 0;
      }
      if (pictures.empty()) return;
      WalkedPicture& p = pictures.back();
      // In MBAFF frames first_mb_in_slice counts macroblock pairs, so 5 means address 10.
      lists.slices.push_back({static_cast<int>(slice.first_mb_in_slice) * (mbaff ? 2 : 1), model.ListsOf(*sps, slice)});
      p.slices.push_back({static_cast<size_t>(nal - stream.data()), size, slice.slice_data_bit,
                          static_cast<int>(slice.first_mb_in_slice) * (mbaff ? 2 : 1), slice.slice_type,
                          slice.direct_spatial_mv_pred_flag != 0,
                          static_cast<int>(slice.num_ref_idx_L0_active_minus1) + 1, {}});
      // Lists the model does not know stay empty in the slice.
      if (lists.slices.back().lists.known)
        for (int l = 0; l < 2; ++l) p.slices.back().ref_lists[l] = lists.slices.back().lists.list[l];
      // The slice type bits the decoder's records carry, for the slice's
      // macroblocks up to the picture's end (a later slice overwrites them).
      const uint32_t typeBits = slice.Kind() == SPL_H264::SliceI ? 0x100u
                                : slice.Kind() == SPL_H264::SliceP ? 0x200u
                                : slice.Kind() == SPL_H264::SliceB ? 0x300u : 0u;
      const int first = p.slices.back().first_mb;
      for (int addr = first; addr < static_cast<int>(p.mbs.size()); ++addr) {
        // MBAFF addresses run top then bottom within a pair, while the records are row by row.
        // With a width of 4, address 11 is the bottom of pair 5: row 3, column 1, index 13.
        const int pair = addr / 2;
        const size_t index = mbaff ? static_cast<size_t>((pair / p.width_mbs) * 2 + addr % 2) * p.width_mbs +
                                         static_cast<size_t>(pair % p.width_mbs)
                                   : static_cast<size_t>(addr);
        // Both bits are cleared first, because an earlier slice of the picture may have set them:
        // 0x300 becoming 0x200 needs a bit removed.
        p.mbs[index].flags = (p.mbs[index].flags & ~0x300u) | typeBits;
      }
      walker.WalkSlice(nal, size, *sps, *pps, slice, sliceNumber);
      ++sliceNumber;
      // Copied after every slice, so finishPicture finds the totals of the whole picture.
      p.stats = walker.Stats();
    }
  });
  // The last picture has no successor to finish it.
  finishPicture();
  return pictures;
}

std::unique_ptr<SPL_H264::H264ParameterSets> ParameterSetsOf(const std::vector<uint8_t>& stream) {
  auto sets = std::make_unique<SPL_H264::H264ParameterSets>();
  outside::ForEachStartCodeUnit(stream, [&](const uint8_t* nal, size_t size) {
    const int type = nal[0] & 0x1F;
    const auto size32 = static_cast<uint32_t>(size);
    if (type == 7) {
      SPL_H264::H264HdrSeqParSet sps;
      if (sps.ParseNal(nal, size32)) sets->Store(sps);
    } else if (type == 8) {
      uint32_t spsId = 0;
      SPL_H264::H264HdrPictParSet pps;
      // The order of the two calls matters: spsId is valid only once the peek has succeeded.
      if (SPL_H264::H264HdrPictParSet::PeekSeqParameterSetId(nal, size32, &spsId) &&
          pps.ParseNal(nal, size32, sets->GetSeqParSet(spsId)))
        sets->Store(pps);
    }
  });
  return sets;
}

// The result points into pictures, so it holds only while that vector lives and is not
// reallocated.
std::vector<const WalkedPicture*> DisplayOrder(const std::vector<WalkedPicture>& pictures) {
  std::vector<const WalkedPicture*> display;
  for (const WalkedPicture& p : pictures) display.push_back(&p);
  // Stable, so pictures with equal keys stay in decoding order.
  std::stable_sort(display.begin(), display.end(),
                   [](const WalkedPicture* a, const WalkedPicture* b) { return a->display_key < b->display_key; });
  return display;
}

}  // namespace h264walk_test
