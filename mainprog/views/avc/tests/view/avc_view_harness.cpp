/*
 * Builds decoder pictures in memory and passes them through a connected view. The constructor
 * fills the tables, a test alters them, and Show links them through Record before the view
 * fetches. The record points into the picture's own storage, so the picture must outlive the
 * fetch.
 */
#include "mainprog/views/avc/tests/view/avc_view_harness.h"

#include <gtest/gtest.h>

namespace avc_view_test {

BuiltPicture::BuiltPicture(int w, int h, uint32_t available)
    : width(w), height(h), sps(kAvcSpsSlots), pps(kAvcPpsSlots), info(std::make_unique<AvcPictureInfo>()) {
  // Tested before the casts, which would turn a negative size into a huge one.
  const size_t count = w > 0 && h > 0 ? size_t(w) * size_t(h) : 0;
  mbs.resize(count);
  for (size_t i = 0; i < count; ++i) {
    AvcMbInfo& mb = mbs[i];
    mb.mb_addr = int(i);
    mb.column = int(i % size_t(w));
    mb.row = int(i / size_t(w));
    mb.flags = kAvcMbIntra | (kI << 8);
    mb.kind = 1;
    mb.mb_type = 1;
    mb.qp = 26;
    mb.valid = 1;
    for (AvcMotionVector& v : mb.mv) v.ref_idx = -1;
  }
  info->available = available;
  info->width_mbs = w;
  info->height_mbs = h;
  // One valid set of each kind, id 0: 1920 × 1080 4:2:0 progressive.
  AvcSpsRecord& s = sps[0];
  s.valid = 1;
  s.profile_idc = 100;
  s.level_idc = 40;
  s.chroma_format_idc = 1;
  s.frame_mbs_only_flag = 1;
  s.pic_width_in_mbs_minus1 = 119;
  s.pic_height_in_map_units_minus1 = 67;
  s.frame_cropping_flag = 1;
  // (67 + 1) * 16 is 1088 rows; in 4:2:0 frames the crop counts pairs of rows, so 4 removes 8 and
  // leaves 1080.
  s.frame_crop_bottom_offset = 4;
  pps[0].valid = 1;
}

AvcSliceRecord& BuiltPicture::AddSlice(int firstMb, int ppsId) {
  // Each node has its own allocation, so returned references survive later additions.
  slices.push_back(std::make_unique<AvcSliceInfo>());
  AvcSliceInfo& node = *slices.back();
  node.record.first_mb_in_slice = firstMb;
  node.record.pic_parameter_set_id = ppsId;
  return node.record;
}

// Linked on each call, since the vectors may have moved since the last.
const AvcPictureInfo* BuiltPicture::Record() {
  info->sps = sps.data();
  info->pps = pps.data();
  info->mbs = mbs.empty() ? nullptr : mbs.data();
  for (size_t i = 0; i < slices.size(); ++i) slices[i]->next = i + 1 < slices.size() ? slices[i + 1].get() : nullptr;
  info->slices = slices.empty() ? nullptr : slices.front().get();
  return info.get();
}

void MakeInter(AvcMbInfo& mb, int sliceType, int kind, int mbType) {
  // The old slice type must be cleared first: kI | kP is 1 | 2 = 3, which would read as kB.
  mb.flags = (mb.flags & ~(kAvcMbIntra | kAvcMbSliceTypeMask)) | (uint32_t(sliceType) << 8);
  mb.kind = kind;
  mb.mb_type = mbType;
}

ViewRig::ViewRig() : decoder(new RecordDecoder) {
  // EXPECT, because ASSERT returns from the function and cannot be used in a constructor.
  EXPECT_EQ(view.Connect(static_cast<IBaseFilter*>(decoder.Get()), &settings), S_OK);
}

HRESULT ViewRig::Show(BuiltPicture& picture) {
  decoder->Give(picture.Record());
  return view.FetchPictureData();
}

}  // namespace avc_view_test
