// The headers that come with every frame or picture are kept in as many bits
// as their syntax gives each field: the widest value of every field must
// read back in the lines as the parser gave it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analyser/model/audio_elements.h"
#include "analyser/model/tests/parsed_stream.h"
#include "analyser/model/ves_elements.h"

namespace {

using model_test::Text;

// The numbers fill their fields to the last bit: 8191 needs thirteen bits in aac_frame_length and
// 2047 needs eleven in adts_buffer_fullness. Storage one bit too narrow would drop the top bit,
// and the line would show a smaller number.
std::string WidestAac() {
  SPL_AAC::AACHdr h;
  h.ID = 1;
  h.layer = 3;
  h.protection_absent = 1;
  h.profile = 3;
  h.sampling_frequency_index = 15;
  h.private_bit = 1;
  h.channel_configuration = 7;
  h.original_copy = 1;
  h.home = 1;
  h.copyright_identification_bit = 1;
  h.copyright_identification_start = 1;
  h.aac_frame_length = 8191;
  h.adts_buffer_fullness = 2047;
  h.number_of_raw_data_blocks_in_frame = 3;
  h.sampling_rate = 96000;
  h.channels = 8;
  // The division comes first and truncates: 10240000000 / 7350 gives 1393197, and times 4 that is
  // the 5572788 expected in the table. Multiplying first would give a slightly larger number and
  // break the match.
  h.duration = int64_t{10'240'000'000} / 7350 * 4;
  return Text(CAACHdrElement(0, h), true);
}

// The caller picks acmod, while the mix levels and dsurmod are filled whatever it is. The case
// with acmod 7 looks for cmixlev and surmixlev, the case with acmod 2 for dsurmod, so between them
// the two headers cover all three.
SPL_AC3::AC3Hdr WidestAc3Header(uint8_t acmod) {
  SPL_AC3::AC3Hdr h;
  h.crc1 = 0xFFFF;
  h.fscod = 3;
  h.frmsizecod = 63;
  h.sampling_rate = 48000;
  h.frame_size = 3840;
  h.bitrate = 640000;
  // This divides evenly to the 480000 the table expects. Dividing by the 48000 set above would
  // give 320000, a smaller number and so a weaker check of the width.
  h.duration = int64_t{15'360'000'000} / 32000;
  h.bsid = 31;
  h.bsmod = 7;
  h.acmod = acmod;
  h.cmixlev = 3;
  h.surmixlev = 3;
  h.dsurmod = 3;
  h.lfeon = 1;
  h.dialnorm = 31;
  h.compre = 1;
  h.compr = 255;
  h.langcode = 1;
  h.langcod = 255;
  h.channels = 6;
  return h;
}

std::string WidestAc3() { return Text(CAC3HdrElement(0, WidestAc3Header(7)), true); }
std::string WidestAc3Stereo() { return Text(CAC3HdrElement(0, WidestAc3Header(2)), true); }

std::string WidestPicture() {
  SPL_VES::VESPictureHdr h;
  h.picture_coding_type = 3;
  h.temporal_reference = 1023;
  h.vbv_delay = 0xFFFF;
  h.full_pel_forward_vector = 1;
  h.forward_f_code = 7;
  h.full_pel_backward_vector = 1;
  h.backward_f_code = 7;
  // The count is 2^40, which the first line must show as "# 1099511627776". The shift has to start
  // from an int64_t, because 1 << 40 does not fit an int.
  return Text(CVESPictureHdrElement(0, h, int64_t{1} << 40), true);
}

std::string WidestCodingExt() {
  SPL_VES::VESPictureCodingExt h;
  // The four codes differ, so a swapped index shows up as well as a lost bit; 12 to 15 all need
  // the full four bits.
  h.f_code[0][0] = 15;
  h.f_code[0][1] = 14;
  h.f_code[1][0] = 13;
  h.f_code[1][1] = 12;
  h.intra_dc_precision = 3;
  h.picture_structure = 3;
  h.top_field_first = h.frame_pred_frame_dct = h.concealment_motion_vectors = h.q_scale_type = 1;
  h.intra_vlc_format = h.alternate_scan = h.repeat_first_field = h.chroma_420_type = 1;
  h.progressive_frame = h.composite_display_flag = h.v_axis = h.sub_carrier = 1;
  h.field_sequence = 7;
  h.burst_amplitude = 127;
  h.sub_carrier_phase = 255;
  return Text(CVESPictureCodingExtElement(0, h), true);
}

// The text is held as a function, so the header is built and described while its test runs and not
// when the table is set up.
struct WidestCase {
  const char* name;
  std::string (*text)();
  std::vector<const char*> lines;
};

class WidestValues : public testing::TestWithParam<WidestCase> {};

// The expected pieces end in a blank, which closes the number: "profile = 3 " is not found in
// "profile = 31 ". Missing pieces do not stop the loop, so one run reports all of them along with
// the whole text.
TEST_P(WidestValues, ReadBackInTheLines) {
  const std::string text = GetParam().text();
  for (const char* line : GetParam().lines) EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

INSTANTIATE_TEST_SUITE_P(
    Headers, WidestValues,
    testing::Values(
        WidestCase{"Aac",
                   &WidestAac,
                   {"id = 1 ", "layer = 3 ", "protection_absent = 1 ", "profile = 3 ", "sf_index = 15 ",
                    "private_bit = 1 ", "channel_configuration = 7 ", "original = 1 ", "home = 1 ",
                    "copyright_identification_bit = 1 ", "copyright_identification_start = 1 ",
                    "aac_frame_length = 8191 ", "adts_buffer_fullness = 2047 ", "no_raw_data_blocks_in_frame = 3 ",
                    "SamplingRate = 96000 ", "Channels = 8 ", "Duration = 5572788 "}},
        WidestCase{"Ac3",
                   &WidestAc3,
                   {"CRC1 = 65535 ", "fscod = 3 ", "frmsizecod = 63 ", "SamplingRate = 48000 ", "FrameSize = 3840 ",
                    "BitRate = 640000 ", "Duration = 480000 ", "bsid = 31 ", "bsmod = 7 ", "acmod = 7 ",
                    "cmixlev = 3 ", "surmixlev = 3 ", "lfeon = 1 ", "dialnorm = 31 ", "compre = 1 ",
                    "compr = 255 ", "langcode = 1 ", "langcod = 255 ", "Channels = 6 "}},
        WidestCase{"Ac3Stereo", &WidestAc3Stereo, {"acmod = 2 ", "dsurmod = 3 "}},
        WidestCase{"MpegPicture",
                   &WidestPicture,
                   {"# 1099511627776 ", "temporal_reference = 1023 ", "picture_coding_type = 3 ", "vbv_delay = 65535 ",
                    "full_pel_forward_vector = 1 ", "forward_f_code = 7 ", "full_pel_backward_vector = 1 ",
                    "backward_f_code = 7 "}},
        WidestCase{"MpegCodingExtension",
                   &WidestCodingExt,
                   {"f_code[0][0] = 15 ", "f_code[0][1] = 14 ", "f_code[1][0] = 13 ", "f_code[1][1] = 12 ",
                    "intra_dc_precision = 3 ", "picture_structure = 3 (Frame picture) ", "top_field_first = 1 ",
                    "frame_pred_frame_dct = 1 ", "concealment_motion_vectors = 1 ", "q_scale_type = 1 ",
                    "intra_vlc_format = 1 ", "alternate_scan = 1 ", "repeat_first_field = 1 ",
                    "chroma_420_type = 1 ", "progressive_frame = 1 ", "composite_display_flag = 1 ", "v_axis = 1 ",
                    "field_sequence = 7 ", "sub_carrier = 1 ", "burst_amplitude = 127 ",
                    "sub_carrier_phase = 255 "}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
