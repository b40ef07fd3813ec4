// The record each delivered picture carries: sequence, layer, GOV, VOP and
// short-header summaries filled from the headers of real streams.
#include <string>

#include <gtest/gtest.h>

#include "mpeg4dec/engine/tests/engine_test_support.h"
#include "tests/support/test_data.h"

namespace mpeg4dec_test {
namespace {

using namespace mpeg4dec;

// Returns a reference into run, which must therefore outlive it. The empty record is static so
// that the reference stays valid when nothing was delivered; the checks then fail on its zeros
// instead of reading past an empty list.
const DecodedFrameInfo& LastRecord(const DriverRun& run) {
  static const DecodedFrameInfo empty{};
  return run.delivered.empty() ? empty : run.delivered.back().info;
}

TEST(PictureRecords, AnMpeg4PictureCarriesItsSequenceLayerGovAndVopAndNoShortHeader) {
  const DriverRun run = RunDriver(test_support::ReadTestData("m4d_interlaced.m4v"));
  ASSERT_FALSE(run.delivered.empty());
  const DecodedFrameInfo& r = run.delivered.front().info;
  EXPECT_EQ(r.picture_coding_type, 0);
  // Macroblocks are 16 samples wide and high: 352 / 16 = 22 and 288 / 16 = 18.
  EXPECT_EQ(r.mb_width, 22u);
  EXPECT_EQ(r.mb_height, 18u);
  EXPECT_EQ(r.vos_seen, 1);
  EXPECT_EQ(r.vol.filled, 1);
  // The lowest of the video object layer start codes, 0x20 to 0x2F.
  EXPECT_EQ(r.vol.start_code, 0x20);
  EXPECT_EQ(r.vol.width, 352);
  EXPECT_EQ(r.vol.height, 288);
  EXPECT_EQ(r.vol.interlaced, 1);
  EXPECT_EQ(r.vol.vop_time_increment_resolution, 25);  // two fields woven into one picture
  EXPECT_EQ(r.gov_seen, 1);
  EXPECT_EQ(r.vop.filled, 1);
  EXPECT_EQ(r.vop.interlaced, 1);
  EXPECT_EQ(r.vop.alternate_vertical_scan_flag, 1);
  EXPECT_EQ(r.vop.vop_quant, 4);
  EXPECT_EQ(r.short_header.filled, 0);
  EXPECT_EQ(r.macroblocks, nullptr);
  // A B-VOP: its own quantiser and both f_codes.
  const DecodedFrameInfo& b = run.delivered.at(2).info;
  // The quantiser differs from the first picture's 4, so a record left over from an earlier
  // picture would be noticed.
  EXPECT_EQ(b.picture_coding_type, 2);
  EXPECT_EQ(b.vop.vop_quant, 3);
  EXPECT_EQ(b.vop.vop_fcode_forward, 1);
  EXPECT_EQ(b.vop.vop_fcode_backward, 1);
}

TEST(PictureRecords, AGmcLayerShowsItsCodedSpriteEnableAndPointsAndItsSVopsTheirType) {
  const DriverRun gmc = RunDriver(test_support::ReadTestData("m4d_xvid_gmc.m4v"));
  const DecodedFrameInfo& g = LastRecord(gmc);
  EXPECT_EQ(g.vol.sprite_enable, 2);
  EXPECT_EQ(g.vol.no_of_sprite_warping_points, 3);
  // The VOP summary repeats the layer's value, so both copies are checked.
  EXPECT_EQ(g.vop.sprite_enable, 2);
  bool sVop = false;
  // S-VOPs may come anywhere in the stream, so the whole delivery is searched.
  for (const DecodedPicture& p : gmc.delivered) sVop |= p.info.picture_coding_type == 3;
  EXPECT_TRUE(sVop);
}

TEST(PictureRecords, AShortHeaderPictureCarriesItsHeaderAndTheEstimatedProfileAndLevel) {
  const DriverRun run = RunDriver(test_support::ReadTestData("m4d_h263_qcif_gob.263"));
  ASSERT_GE(run.delivered.size(), 2u);
  // The second picture is a predicted one, hence coding type 1 below.
  const DecodedFrameInfo& r = run.delivered[1].info;
  EXPECT_EQ(r.vos_seen, 0);
  EXPECT_EQ(r.gov_seen, 0);
  // A short-header stream has no layer header, yet the layer summary is filled with the size that
  // source format 2, QCIF, implies; the VOP summary stays empty.
  EXPECT_EQ(r.vol.filled, 1);
  EXPECT_EQ(r.vol.width, 176);
  EXPECT_EQ(r.vol.height, 144);
  EXPECT_EQ(r.vop.filled, 0);
  EXPECT_EQ(r.short_header.filled, 1);
  EXPECT_EQ(r.short_header.source_format, 2);
  EXPECT_EQ(r.short_header.plusptype, 0);
  EXPECT_EQ(r.short_header.picture_coding_type, 1);
  EXPECT_EQ(r.short_header.profile, 0);
  EXPECT_EQ(r.short_header.level, 20);
}

TEST(PictureRecords, AnH263PlusPictureCarriesItsCustomFormatClockAndOptions) {
  const DriverRun run = RunDriver(test_support::ReadTestData("m4d_h263p_custom.263"));
  ASSERT_GE(run.delivered.size(), 2u);
  const ShortHeaderSummary& i = run.delivered[0].info.short_header;
  EXPECT_EQ(i.plusptype, 1);
  EXPECT_EQ(i.source_format, 6);
  // The width is coded less one and the height is not: 79 means 320, while 60 means 240.
  EXPECT_EQ((i.picture_width_indication + 1) * 4, 320);
  EXPECT_EQ(i.picture_height_indication * 4, 240);
  EXPECT_EQ(i.custom_pcf, 1);
  EXPECT_EQ(i.unrestricted_motion_vectors, 1);
  EXPECT_EQ(i.alternative_inter_vlc, 1);
  // 1 800 000 / (divisor x (1000 + code)) = 25 Hz
  ASSERT_GT(i.clock_divisor, 0);
  // Integer division truncates: divisor 72 with code 0 gives exactly 25, while code 1 would give
  // 24.
  EXPECT_EQ(1800000 / (i.clock_divisor * (1000 + i.clock_conversion_code)), 25);
  EXPECT_EQ(i.level, 30);
  // RTYPE alternates on the P pictures.
  EXPECT_NE(run.delivered[1].info.short_header.rounding_type, run.delivered[2].info.short_header.rounding_type);
  // The custom size reaches the layer summary as well, and is still there on a predicted picture.
  EXPECT_EQ(run.delivered[1].info.vol.width, 320);
}

}  // namespace
}  // namespace mpeg4dec_test
