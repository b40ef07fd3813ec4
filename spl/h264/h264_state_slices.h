#pragma once
// Follows the slices of a stream from picture to picture: tells where a new
// picture starts (7.4.1.2.4), derives its picture order count (8.2.1) and
// numbers pictures in display order across the whole stream.
//
// A "picture" here is what a player shows: a frame, or the two fields of
// one frame coded as field pictures; IsNewPicture is true for the first
// slice of each. GetPictureNumber is the picture order count of that frame
// plus an offset that grows at each IDR picture and at each
// memory_management_control_operation 5 (where counting starts again), so
// that the numbers keep increasing in display order from one coded video
// sequence to the next.

#include <cstdint>

#include "spl/h264/h264_hdr_seq_par_set.h"
#include "spl/h264/h264_hdr_slice.h"

namespace SPL_H264 {

class H264StateSlices {
 public:
  H264StateSlices() = default;
  virtual ~H264StateSlices() = default;

  // Forgets every picture: the next slice starts a picture and the numbers
  // start again from its picture order count.
  void Reset() { *this = H264StateSlices(); }

  // One announced slice with the SPS it was read with.
  void AddSlice(const H264HdrSlice& slice, const H264HdrSeqParSet& sps);
  bool IsNewPicture() const { return new_picture; }
  int64_t GetPictureNumber() const { return picture_number; }
  // PicOrderCnt of the current picture (frame or field) and its fields.
  int64_t GetPicOrderCnt() const { return pic_order_cnt; }
  int64_t GetTopFieldOrderCnt() const { return top_field_order_cnt; }
  int64_t GetBottomFieldOrderCnt() const { return bottom_field_order_cnt; }

 private:
  // What tells one picture's slices from the next one's (7.4.1.2.4).
  struct PictureKey {
    bool valid = false;
    uint32_t pic_parameter_set_id = 0;
    uint32_t frame_num = 0;
    int32_t field_pic_flag = 0;
    int32_t bottom_field_flag = 0;
    uint8_t nal_ref_idc = 0;
    bool idr = false;
    uint32_t idr_pic_id = 0;
    uint32_t pic_order_cnt_lsb = 0;
    int32_t delta_pic_order_cnt_bottom = 0;
    int32_t delta_pic_order_cnt[2] = {};
  };
  static PictureKey KeyOf(const H264HdrSlice& slice);
  static bool StartsPicture(const PictureKey& previous, const PictureKey& current, const H264HdrSeqParSet& sps);
  // The picture order count of a picture's first slice; updates the values
  // the next picture's count is derived from. resetAll: the slice lists
  // memory_management_control_operation 5.
  void DerivePicOrderCnt(const H264HdrSlice& slice, const H264HdrSeqParSet& sps, bool resetAll);

  PictureKey previous_;
  bool new_picture = true;
  int64_t picture_number = 0;
  // The first field of a frame whose second field may follow.
  bool have_first_field = false;
  int32_t first_field_bottom = 0;
  uint32_t first_field_frame_num = 0;
  // Values the next picture's count starts from (8.2.1.1 to 8.2.1.3).
  uint32_t prev_frame_num = 0;
  int64_t frame_num_offset = 0;
  int64_t prev_frame_num_offset = 0;
  int64_t pic_order_cnt_msb = 0;
  int64_t prev_pic_order_cnt_msb = 0;
  int64_t prev_pic_order_cnt_lsb = 0;
  int64_t top_field_order_cnt = 0;
  int64_t bottom_field_order_cnt = 0;
  int64_t pic_order_cnt = 0;
  // Display numbering: picture_number = pic_order_cnt + wrap_offset.
  int64_t wrap_offset = 0;
  int64_t max_picture_number = 0;
  bool numbered = false;
};

}  // namespace SPL_H264
