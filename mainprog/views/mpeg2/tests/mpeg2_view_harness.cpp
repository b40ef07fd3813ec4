/*
 * Builds valid MPEG-2 records and feeds them to a connected view. A test edits a BuiltPicture,
 * then Show links its table, gives the address to the decoder and makes the view fetch it; Text
 * then reads back what the view holds.
 */
#include "mainprog/views/mpeg2/tests/mpeg2_view_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace mpeg2_view_test {

BuiltPicture::BuiltPicture(int w, int r, int pictureStructure) : width(w), rows(r) {
  // Sizes of zero or less give an empty table; widening before multiplying keeps the product out
  // of int.
  mbs.resize(w > 0 && r > 0 ? size_t(w) * size_t(r) : 0);
  for (Mpeg2MbInfo& mb : mbs) {
    mb.modes = kMpeg2MbIntra;
    mb.quantiser = 2;
  }
  info.mpeg2 = 1;
  info.picture_structure = pictureStructure;
  info.width_mbs = w;
  info.height_mbs = r;
  info.sequence_header_present = 1;
  Mpeg2SequenceHeaderRecord& sh = info.sequence_header;
  sh.horizontal_size_value = 16 * w;
  sh.vertical_size_value = 16 * r;
  sh.aspect_ratio_information = 2;
  sh.frame_rate_code = 3;
  sh.bit_rate_value = 1000;
  info.sequence_extension_present = 1;
  info.sequence_extension.profile_and_level_indication = 0x48;
  info.sequence_extension.chroma_format = 1;
  info.picture_header_present = 1;
  info.picture_header.picture_coding_type = 1;
  info.picture_coding_extension_present = 1;
  info.picture_coding_extension.picture_structure = pictureStructure;
}

const Mpeg2PictureInfo* BuiltPicture::Record() {
  // Linked anew on each call, since a test may have resized or cleared the table. The picture must
  // outlive the fetch.
  info.mbs = mbs.empty() ? nullptr : mbs.data();
  return &info;
}

ViewRig::ViewRig() : decoder(new view_test::RecordDecoder(kMpeg2PictureRecordParam)) {
  EXPECT_EQ(view.Connect(static_cast<IBaseFilter*>(decoder.Get()), &settings), S_OK);
}

HRESULT ViewRig::Show(BuiltPicture& picture) {
  decoder->GiveAddress(picture.Record());
  return view.FetchPictureData();
}

std::string ViewRig::Text(int x, int y) {
  std::string text;
  view.GetMbInfoText(x, y, &text);
  return text;
}

}  // namespace mpeg2_view_test
