#pragma once
// An H.264 elementary stream walked picture by picture in decoding order,
// each picture with its macroblock records and its order of display, as the
// walker's tests and benchmark read it.

#include <cstdint>
#include <memory>
#include <vector>

#include "decoderrecords/avc_records.h"
#include "outside/h264walk/h264walk.h"

namespace SPL_H264 {
class H264ParameterSets;
}

namespace h264walk_test {

// One slice's place in the stream.
struct WalkedSlice {
  size_t nal = 0, size = 0;  // the NAL unit (from its header byte) in the stream
  uint64_t data_bit = 0;     // where slice_data() starts in its RBSP
  int first_mb = 0;          // CurrMbAddr of its first macroblock
  int slice_type = 0;
  bool direct_spatial = false;  // direct_spatial_mv_pred_flag
  int num_ref_idx_l0 = 0;       // num_ref_idx_l0_active_minus1 + 1
  // RefPicList0 and RefPicList1 as picture identities (WalkedPicture::id),
  // empty where the reference model does not know them.
  std::vector<int32_t> ref_lists[2];
};

struct WalkedPicture {
  int width_mbs = 0, height_mbs = 0;
  bool mbaff = false, field = false;
  int64_t display_key = 0;  // sorts pictures into display order
  int32_t id = -1;          // the reference model's identity of the picture
  int64_t poc = 0;          // PicOrderCnt
  bool direct_8x8_inference = false;
  std::vector<avc_records::AvcMbInfo> mbs;  // row-major, rows in frame order
  std::vector<WalkedSlice> slices;
  h264walk::WalkStats stats;
};

// Walks every picture of stream (a field picture is a picture of its own).
std::vector<WalkedPicture> WalkStream(const std::vector<uint8_t>& stream);

// Every parameter set of stream (the last of each id).
std::unique_ptr<SPL_H264::H264ParameterSets> ParameterSetsOf(const std::vector<uint8_t>& stream);

// The pictures in display order.
std::vector<const WalkedPicture*> DisplayOrder(const std::vector<WalkedPicture>& pictures);

}  // namespace h264walk_test
