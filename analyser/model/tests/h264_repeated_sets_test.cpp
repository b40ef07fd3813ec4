// H.264 parameter sets repeated before every picture: a set repeated in the
// same bytes is the set already kept, found without comparing the parsed
// sets; the same bytes read with another sequence parameter set are read
// anew, since what a picture parameter set holds depends on it.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "analyser/model/h264_elements.h"
#include "analyser/model/tests/parsed_stream.h"
#include "spl/h264/h264_hdr_pict_par_set.h"
#include "spl/h264/h264_nal_header.h"
#include "spl/tests/h264_builder.h"

namespace {

using namespace SPL_H264;
using model_test::ParsedStream;
namespace build = spl_test::h264;

TEST(H264RepeatedSets, SetsRepeatedInTheSameBytesShareOneCopy) {
  const H264HdrSeqParSet sps = build::MakeSeqParSet();
  const H264HdrPictParSet pps = build::MakePictParSet();
  const H264HdrSlice slice = build::MakeSlice(7);
  const std::vector<uint8_t> picture = build::Join(
      {build::SeqParSetBytes(sps), build::PictParSetBytes(pps), build::SliceBytes(slice, sps, pps, 0x65)});
  ParsedStream parsed(build::Join({picture, picture, picture}));
  const auto seqs = parsed.All<CH264HdrSeqParSetElement>();
  const auto pics = parsed.All<CH264HdrPictParSetElement>();
  ASSERT_EQ(seqs.size(), 3u);
  ASSERT_EQ(pics.size(), 3u);
  for (size_t i = 1; i < 3; ++i) {
    EXPECT_EQ(seqs[i]->header, seqs[0]->header) << i;
    EXPECT_EQ(pics[i]->header, pics[0]->header) << i;
  }
}

TEST(H264RepeatedSets, APictureSetInTheSameBytesAfterItsSequenceSetChangedIsReadAgain) {
  // With 4:4:4 chroma a picture parameter set has four more scaling list
  // flags, so the same bytes give another second_chroma_qp_index_offset.
  H264HdrSeqParSet high = build::MakeSeqParSet();
  high.profile_idc = 100;
  H264HdrSeqParSet high444 = high;
  high444.profile_idc = 244;
  high444.chroma_format_idc = 3;
  H264HdrPictParSet pps = build::MakePictParSet();
  pps.more_rbsp_data_flag = 1;
  pps.transform_8x8_mode_flag = 1;
  pps.pic_scaling_matrix_present_flag = 1;
  pps.second_chroma_qp_index_offset = -12;
  const std::vector<uint8_t> ppsBytes = build::PictParSetBytes(pps, &high);
  const H264HdrSlice slice = build::MakeSlice(7);
  ParsedStream parsed(build::Join({build::SeqParSetBytes(high), ppsBytes, build::SliceBytes(slice, high, pps, 0x65),
                                   build::SeqParSetBytes(high444), ppsBytes,
                                   build::SliceBytes(slice, high444, pps, 0x65)}));

  // What the library reads from those bytes with the 4:4:4 set.
  const H264HdrSeqParSet read444 = build::Parsed(high444);
  const uint32_t startCode = StartCodeLength(ppsBytes.data(), static_cast<uint32_t>(ppsBytes.size()));
  H264HdrPictParSet again;
  ASSERT_TRUE(again.ParseNal(ppsBytes.data() + startCode, static_cast<uint32_t>(ppsBytes.size() - startCode),
                             &read444));
  ASSERT_NE(again.second_chroma_qp_index_offset, -12) << "the case reads differently";

  const auto pics = parsed.All<CH264HdrPictParSetElement>();
  ASSERT_EQ(pics.size(), 2u);
  EXPECT_EQ(pics[0]->header->second_chroma_qp_index_offset, -12);
  EXPECT_EQ(pics[1]->header->second_chroma_qp_index_offset, again.second_chroma_qp_index_offset);
}

}  // namespace
