#include "spl/h264/h264_state_slices.h"

#include <algorithm>

namespace SPL_H264 {

namespace {

// Picture order counts lie in the 32-bit range (8.2.1); arithmetic on the
// values of a damaged stream wraps there instead of overflowing.
int64_t Wrap32(uint64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

}  // namespace

H264StateSlices::PictureKey H264StateSlices::KeyOf(const H264HdrSlice& slice) {
  PictureKey key;
  key.valid = true;
  key.pic_parameter_set_id = slice.pic_parameter_set_id;
  key.frame_num = slice.frame_num;
  key.field_pic_flag = slice.field_pic_flag;
  key.bottom_field_flag = slice.bottom_field_flag;
  key.nal_ref_idc = slice.nal_ref_idc;
  key.idr = slice.IsIdr();
  key.idr_pic_id = slice.idr_pic_id;
  key.pic_order_cnt_lsb = slice.pic_order_cnt_lsb;
  key.delta_pic_order_cnt_bottom = slice.delta_pic_order_cnt_bottom;
  key.delta_pic_order_cnt[0] = slice.delta_pic_order_cnt[0];
  key.delta_pic_order_cnt[1] = slice.delta_pic_order_cnt[1];
  return key;
}

bool H264StateSlices::StartsPicture(const PictureKey& previous, const PictureKey& current, const H264HdrSeqParSet& sps) {
  if (!previous.valid) return true;
  if (previous.pic_parameter_set_id != current.pic_parameter_set_id || previous.frame_num != current.frame_num ||
      previous.field_pic_flag != current.field_pic_flag)
    return true;
  if (current.field_pic_flag && previous.bottom_field_flag != current.bottom_field_flag) return true;
  if ((previous.nal_ref_idc == 0) != (current.nal_ref_idc == 0)) return true;
  if (previous.idr != current.idr || (current.idr && previous.idr_pic_id != current.idr_pic_id)) return true;
  if (sps.pic_order_cnt_type == 0 && (previous.pic_order_cnt_lsb != current.pic_order_cnt_lsb ||
                                      previous.delta_pic_order_cnt_bottom != current.delta_pic_order_cnt_bottom))
    return true;
  if (sps.pic_order_cnt_type == 1 && (previous.delta_pic_order_cnt[0] != current.delta_pic_order_cnt[0] ||
                                      previous.delta_pic_order_cnt[1] != current.delta_pic_order_cnt[1]))
    return true;
  return false;
}

void H264StateSlices::DerivePicOrderCnt(const H264HdrSlice& slice, const H264HdrSeqParSet& sps, bool resetAll) {
  const bool idr = slice.IsIdr();
  const bool reference = slice.nal_ref_idc != 0;
  const bool frame = !slice.field_pic_flag;
  const bool bottom = slice.field_pic_flag && slice.bottom_field_flag;
  const int64_t frameNum = slice.frame_num;

  if (sps.pic_order_cnt_type != 0) {
    // FrameNumOffset (8.2.1.2, 8.2.1.3).
    if (idr) frame_num_offset = 0;
    else if (prev_frame_num > slice.frame_num) frame_num_offset = prev_frame_num_offset + sps.MaxFrameNum();
    else frame_num_offset = prev_frame_num_offset;
  }

  switch (sps.pic_order_cnt_type) {
    case 0: {
      if (idr) {
        prev_pic_order_cnt_msb = 0;
        prev_pic_order_cnt_lsb = 0;
      } else if (!numbered) {
        // A stream read from the middle (a cut capture) has no reference
        // picture to count from: its first picture is the anchor, so the
        // pictures that follow keep their order.
        prev_pic_order_cnt_msb = 0;
        prev_pic_order_cnt_lsb = slice.pic_order_cnt_lsb;
      }
      const int64_t maxLsb = sps.MaxPicOrderCntLsb();
      const int64_t lsb = slice.pic_order_cnt_lsb;
      if (lsb < prev_pic_order_cnt_lsb && prev_pic_order_cnt_lsb - lsb >= maxLsb / 2)
        pic_order_cnt_msb = prev_pic_order_cnt_msb + maxLsb;
      else if (lsb > prev_pic_order_cnt_lsb && lsb - prev_pic_order_cnt_lsb > maxLsb / 2)
        pic_order_cnt_msb = prev_pic_order_cnt_msb - maxLsb;
      else
        pic_order_cnt_msb = prev_pic_order_cnt_msb;
      const int64_t count = Wrap32(static_cast<uint64_t>(pic_order_cnt_msb + lsb));
      if (!bottom) top_field_order_cnt = count;
      if (frame) bottom_field_order_cnt = Wrap32(static_cast<uint64_t>(count + slice.delta_pic_order_cnt_bottom));
      if (bottom) bottom_field_order_cnt = count;
      break;
    }
    case 1: {
      const uint32_t cycle = std::min(sps.num_ref_frames_in_pic_order_cnt_cycle, H264HdrSeqParSet::kMaxRefFramesInPocCycle);
      int64_t absFrameNum = cycle != 0 ? frame_num_offset + frameNum : 0;
      if (!reference && absFrameNum > 0) --absFrameNum;
      uint64_t expected = 0;
      if (absFrameNum > 0) {
        const uint64_t cycles = static_cast<uint64_t>(absFrameNum - 1) / cycle;
        const uint32_t inCycle = static_cast<uint32_t>((absFrameNum - 1) % cycle);
        expected = cycles * static_cast<uint64_t>(sps.ExpectedDeltaPerPicOrderCntCycle());
        for (uint32_t i = 0; i <= inCycle; ++i) expected += static_cast<uint64_t>(int64_t{sps.offset_for_ref_frame[i]});
      }
      if (!reference) expected += static_cast<uint64_t>(int64_t{sps.offset_for_non_ref_pic});
      const uint64_t toBottom = static_cast<uint64_t>(int64_t{sps.offset_for_top_to_bottom_field});
      const uint64_t delta0 = static_cast<uint64_t>(int64_t{slice.delta_pic_order_cnt[0]});
      if (frame) {
        top_field_order_cnt = Wrap32(expected + delta0);
        bottom_field_order_cnt =
            Wrap32(static_cast<uint64_t>(top_field_order_cnt) + toBottom + static_cast<uint64_t>(int64_t{slice.delta_pic_order_cnt[1]}));
      } else if (!bottom) {
        top_field_order_cnt = Wrap32(expected + delta0);
      } else {
        bottom_field_order_cnt = Wrap32(expected + toBottom + delta0);
      }
      break;
    }
    default: {
      // Type 2: the count follows decoding order.
      int64_t count = 0;
      if (!idr) count = Wrap32(static_cast<uint64_t>(2 * (frame_num_offset + frameNum) - (reference ? 0 : 1)));
      if (!bottom) top_field_order_cnt = count;
      if (bottom || frame) bottom_field_order_cnt = count;
      break;
    }
  }
  pic_order_cnt = frame ? std::min(top_field_order_cnt, bottom_field_order_cnt)
                        : bottom ? bottom_field_order_cnt : top_field_order_cnt;

  // What the next picture derives its count from.
  prev_frame_num = slice.frame_num;
  prev_frame_num_offset = frame_num_offset;
  if (reference) {
    prev_pic_order_cnt_msb = pic_order_cnt_msb;
    prev_pic_order_cnt_lsb = slice.pic_order_cnt_lsb;
  }
  if (resetAll) {
    // After memory_management_control_operation 5 the picture counts from 0
    // (8.2.1) and is taken to have had frame_num 0.
    const int64_t temp = pic_order_cnt;
    top_field_order_cnt -= temp;
    bottom_field_order_cnt -= temp;
    pic_order_cnt = 0;
    prev_pic_order_cnt_msb = 0;
    prev_pic_order_cnt_lsb = bottom ? 0 : top_field_order_cnt;
    prev_frame_num = 0;
    prev_frame_num_offset = 0;
  }
}

// Flattened: it runs once per slice, and its helpers run once per picture
// each, so a call to them costs more than their code takes room.
[[gnu::flatten]] void H264StateSlices::AddSlice(const H264HdrSlice& slice, const H264HdrSeqParSet& sps) {
  if (!slice.IsValid() || !sps.IsValid()) {
    new_picture = true;
    previous_ = PictureKey();
    return;
  }
  // A redundant coded picture repeats the primary picture it follows.
  if (slice.redundant_pic_cnt > 0) {
    new_picture = false;
    return;
  }
  const PictureKey key = KeyOf(slice);
  if (!StartsPicture(previous_, key, sps)) {
    new_picture = false;
    return;
  }
  previous_ = key;
  // The operations are looked through once for both uses.
  const bool resetAll = slice.dec_ref_pic_marking.HasResetAll();
  DerivePicOrderCnt(slice, sps, resetAll);

  // The opposite field with the same frame_num completes a frame begun by a
  // first field; any other picture begins a frame.
  const bool secondField = slice.field_pic_flag && have_first_field && !slice.IsIdr() &&
                           first_field_bottom != slice.bottom_field_flag && first_field_frame_num == slice.frame_num;
  new_picture = !secondField;
  have_first_field = slice.field_pic_flag && !secondField;
  first_field_bottom = slice.bottom_field_flag;
  first_field_frame_num = slice.frame_num;

  // Counting restarts at an IDR picture and after operation 5: the picture
  // follows every earlier one in display order.
  const bool restart = slice.IsIdr() || resetAll;
  if (numbered && restart && !secondField) wrap_offset = max_picture_number + 2 - pic_order_cnt;
  const int64_t number = pic_order_cnt + wrap_offset;
  // A frame's count is the smaller of its fields' counts.
  picture_number = secondField ? std::min(picture_number, number) : number;
  max_picture_number = numbered ? std::max(max_picture_number, number) : number;
  numbered = true;
}

}  // namespace SPL_H264
