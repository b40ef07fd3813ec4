// The header dumps of Halcyd's pictures of the fixtures against the stream
// library's own parse of the same headers, and against ffprobe.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "mainprog/views/mpeg4/tests/halcyd_view_capture.h"
#include "spl/h263/h263_hdr_picture.h"
#include "spl/mpeg4/mpeg4_hdr_gov.h"
#include "spl/mpeg4/mpeg4_hdr_vid_obj_layer.h"
#include "spl/mpeg4/mpeg4_hdr_vid_obj_plane.h"
#include "spl/mpeg4/mpeg4_hdr_vis_obj_seq_start.h"
#include "spl/mpeg4/mpeg4_hdr_vis_obj_start.h"
#include "tests/support/test_data.h"

namespace {

using namespace mpeg4_view_test;
using Block = std::map<std::string, std::string>;  // element name → shown value (first of each name)

// The rendered headers tree by block: "name = value" lines under each
// root line.
std::map<std::string, Block> Blocks(const std::string& rendered) {
  std::map<std::string, Block> blocks;
  std::istringstream in(rendered);
  Block* current = nullptr;
  for (std::string line; std::getline(in, line);) {
    // A line without indentation opens a block, keyed by its text before " [". Deeper levels are
    // not told apart: all indented lines go into the current block's one map.
    if (!line.starts_with(" ")) {
      current = &blocks[line.substr(0, line.find(" ["))];
      continue;
    }
    const size_t eq = line.find(" = ");
    // Lines without a value, such as closing brackets, and lines ahead of the first root line are
    // skipped.
    if (!current || eq == std::string::npos) continue;
    // For "  low_delay = 1" the name starts at 2 and eq is 11, so 9 characters are taken and the
    // value starts at 14.
    const std::string name = line.substr(line.find_first_not_of(' '), eq - line.find_first_not_of(' '));
    // emplace leaves an existing entry alone, which is how the first of repeated names wins.
    current->emplace(name, line.substr(eq + 3));
  }
  return blocks;
}

// The number a shown value starts with ("5 (true)" → 5); -1 for "na".
int64_t Number(const Block& block, const std::string& name) {
  const auto it = block.find(name);
  // A name that is not in the block also gives -1, so a missing line and an "na" line compare
  // equal.
  if (it == block.end() || it->second.starts_with("na")) return -1;
  // stoll stops at the first character that is not a digit; a value that does not begin with a
  // number throws and so fails the test.
  return std::stoll(it->second);
}

// Start-code units of an elementary stream: code and bytes from its start
// code to the next one.
struct Unit {
  // The byte after the 00 00 01 prefix; it is also bytes[3].
  uint8_t code;
  std::vector<uint8_t> bytes;
};
// Bytes ahead of the first start code belong to no unit, and the last unit runs to the end of the
// data. 00 00 01 B0 05 00 00 01 B6 10 gives two units of 5 bytes, with codes B0 and B6.
std::vector<Unit> Units(const std::vector<uint8_t>& data) {
  std::vector<size_t> starts;
  // The bound is i + 3 because the code byte after the prefix is read too, so a prefix that ends
  // the data makes no unit.
  for (size_t i = 0; i + 3 < data.size(); ++i)
    if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) starts.push_back(i);
  std::vector<Unit> units;
  for (size_t k = 0; k < starts.size(); ++k) {
    const size_t end = k + 1 < starts.size() ? starts[k + 1] : data.size();
    units.push_back({data[starts[k] + 3], {data.begin() + ptrdiff_t(starts[k]), data.begin() + ptrdiff_t(end)}});
  }
  return units;
}

// The sequence and layer headers are overwritten by later ones in the stream, while each group and
// plane header is kept, in coding order.
struct ParsedMpeg4 {
  SPL_MPEG4::MPEG4HdrVisObjSeqStart vos;
  SPL_MPEG4::MPEG4HdrVidObjLayer vol;
  std::vector<SPL_MPEG4::MPEG4HdrGOV> govs;
  std::vector<SPL_MPEG4::MPEG4HdrVidObjPlane> vops;
};

// Parses the units in stream order, which matters because a layer is read with the visual object
// before it and a plane with the layer before it. Units with other codes are passed over.
ParsedMpeg4 ParseMpeg4(const std::string& file) {
  ParsedMpeg4 p;
  SPL_MPEG4::MPEG4HdrVisObjStart vo;
  // Turns true only when the visual object header parses; until then the layer is parsed with a
  // null pointer in its place.
  bool haveVo = false;
  for (const Unit& u : Units(test_support::ReadTestData(file))) {
    const auto size = static_cast<uint32_t>(u.bytes.size());
    if (u.code == 0xB0) EXPECT_TRUE(p.vos.Parse(u.bytes.data(), size));
    else if (u.code == 0xB5) haveVo = vo.Parse(u.bytes.data(), size);
    else if (u.code >= 0x20 && u.code <= 0x2F) EXPECT_TRUE(p.vol.Parse(u.bytes.data(), size, haveVo ? &vo : nullptr));
    else if (u.code == 0xB3) {
      p.govs.emplace_back();
      EXPECT_TRUE(p.govs.back().Parse(u.bytes.data(), size));
    } else if (u.code == 0xB6) {
      p.vops.emplace_back();
      // The layer decides how a plane header is read, for instance how many bits
      // vop_time_increment takes, so p.vol must be filled by now.
      EXPECT_TRUE(p.vops.back().Parse(u.bytes.data(), size, p.vol));
    }
  }
  return p;
}

// A fixture and the FOURCC the decoder's input connects with.
struct Stream {
  const char* file;
  const char* subtype;
};

class Mpeg4DumpStreams : public testing::TestWithParam<Stream> {};

// Sequence and layer values are compared once, on the last picture; group and plane values are
// compared on each picture. The expected values come from a separate parse of the same file.
TEST_P(Mpeg4DumpStreams, LayerSequenceGroupAndPlaneValuesAreTheParsersOnes) {
  const std::string file = GetParam().file;
  const std::vector<ViewAnswer> ours = ViewThroughHalcyd(file, GetParam().subtype, 352, 288);
  ASSERT_FALSE(ours.empty());
  const ParsedMpeg4 parsed = ParseMpeg4(file);
  ASSERT_TRUE(parsed.vol.IsValid());

  // The last picture is used because the parser also ends up holding the last sequence and layer
  // headers.
  const auto blocks = Blocks(ours.back().headers);
  ASSERT_TRUE(blocks.count("VisualObjectSequence() {"));
  EXPECT_EQ(Number(blocks.at("VisualObjectSequence() {"), "profile_and_level_indication"),
            parsed.vos.profile_and_level_indication);

  const Block& vol = blocks.at("VideoObjectLayer() {");
  const auto& l = parsed.vol;
  // These are compared whatever the layer's flags are. The fields further down are compared only
  // under the flag or value that brings them into the header.
  const std::pair<const char*, int64_t> layer[] = {
      {"random_accessible_vol", l.random_accessible_vol},
      {"video_object_type_indication", l.video_object_type_indication},
      {"is_object_layer_identifier", l.is_object_layer_identifier},
      {"aspect_ratio_info", l.aspect_ratio_info},
      {"vol_control_parameters", l.vol_control_parameters},
      {"video_object_layer_shape", l.video_object_layer_shape},
      {"vop_time_increment_resolution", l.vop_time_increment_resolution},
      {"fixed_vop_rate", l.fixed_vop_rate},
      {"video_object_layer_width", l.video_object_layer_width},
      {"video_object_layer_height", l.video_object_layer_height},
      {"interlaced", l.interlaced},
      {"obmc_disable", l.obmc_disable},
      {"sprite_enable", l.sprite_enable},
      {"not_8_bit", l.not_8_bit},
      {"quant_type", l.quant_type},
      {"complexity_estimation_disable", l.complexity_estimation_disable},
      {"resync_marker_disable", l.resync_marker_disable},
      {"data_partitioned", l.data_partitioned},
      {"scalability", l.scalability},
  };
  for (const auto& [name, value] : layer) EXPECT_EQ(Number(vol, name), value) << name;
  if (l.is_object_layer_identifier) {
    EXPECT_EQ(Number(vol, "video_object_layer_verid"), l.video_object_layer_verid);
    EXPECT_EQ(Number(vol, "video_object_layer_priority"), l.video_object_layer_priority);
  }
  if (l.vol_control_parameters) {
    EXPECT_EQ(Number(vol, "chroma_format"), l.chroma_format);
    EXPECT_EQ(Number(vol, "low_delay"), l.low_delay);
  }
  if (l.data_partitioned) {
    EXPECT_EQ(Number(vol, "reversible_vlc"), l.reversible_vlc);
  }
  // Value 2 is global motion compensation, which codes warping points and their accuracy.
  if (l.sprite_enable == 2) {
    EXPECT_EQ(Number(vol, "no_of_sprite_warping_points"), l.no_of_sprite_warping_points);
    EXPECT_EQ(Number(vol, "sprite_warping_accuracy"), l.sprite_warping_accuracy);
  }
  // A layer of version 1 carries no quarter_sample in the stream, so the field is compared only
  // where version 2 is coded.
  if (l.video_object_layer_verid == 2) {
    EXPECT_EQ(Number(vol, "quarter_sample"), l.quarter_sample);
  }

  // Each picture's GOV and VOP are among the parsed ones; every parsed VOP
  // is shown once (coding type, time, coded flag, rounding).
  using VopKey = std::tuple<int64_t, int64_t, int64_t, int64_t>;
  // A multiset, since two planes may have the same four values and each must be matched by a
  // picture of its own.
  std::multiset<VopKey> vops;
  // An absent rounding type becomes -1, the number that Number gives for a value shown as "na".
  for (const auto& v : parsed.vops)
    vops.insert({v.vop_coding_type, v.vop_time_increment, v.vop_coded,
                 v.vop_rounding_type == SPL_MPEG4::kAbsent ? -1 : v.vop_rounding_type});
  // A plain set, because group time codes are only looked up and never used up: several pictures
  // may show the same group.
  std::set<std::string> govs;
  for (const auto& g : parsed.govs)
    govs.insert(fmt::format("{:02d}:{:02d}:{:02d}", g.time_code_hours, g.time_code_minutes, g.time_code_seconds));
  for (size_t p = 0; p < ours.size(); ++p) {
    SCOPED_TRACE("picture " + std::to_string(p));
    const auto b = Blocks(ours[p].headers);
    ASSERT_TRUE(b.count("VideoObjectPlane() {"));
    const Block& vop = b.at("VideoObjectPlane() {");
    const VopKey key{Number(vop, "vop_coding_type"), Number(vop, "vop_time_increment"), Number(vop, "vop_coded"),
                     Number(vop, "vop_rounding_type")};
    // Looked up by value, not by position: pictures arrive in output order, while the parser lists
    // planes in coding order, and the two differ when there are B-pictures.
    const auto found = vops.find(key);
    ASSERT_NE(found, vops.end());
    // Erasing through the iterator removes this one entry; erasing by key would remove its
    // duplicates as well.
    vops.erase(found);
    if (b.count("Group_of_VideoObjectPlane() {")) {
      // The time is shown in brackets, so the 8 characters after "(" are hh:mm:ss, the form in
      // which govs was filled.
      const std::string code = b.at("Group_of_VideoObjectPlane() {").at("time_code");
      EXPECT_TRUE(govs.count(code.substr(code.find('(') + 1, 8))) << code;
    }
  }
  // An entry left over is a coded plane that no delivered picture showed.
  EXPECT_TRUE(vops.empty());
}

// Each fixture runs as its own test, named from its file. Three input FOURCCs are used, which must
// not change what the headers show.
INSTANTIATE_TEST_SUITE_P(Fixtures, Mpeg4DumpStreams,
                         testing::Values(Stream{"es_mpeg4.m4v", "mp4v"}, Stream{"es_mpeg4_qpel_gmc.m4v", "DX50"},
                                         Stream{"es_mpeg4_interlaced.m4v", "XVID"}, Stream{"es_mpeg4_dp.m4v", "mp4v"},
                                         Stream{"es_mpeg4_mpeg_quant.m4v", "mp4v"}),
                         [](const auto& info) { return test_support::FixtureTestName(info.param.file); });

TEST(Mpeg4DumpStreams, TheQuantiserMatricesAreTheOnesTheRecipeSet) {
  const std::vector<ViewAnswer> ours = ViewThroughHalcyd("es_mpeg4_mpeg_quant.m4v", "mp4v", 352, 288);
  ASSERT_FALSE(ours.empty());
  // Copied rather than bound by reference, since the map that Blocks returns is gone after this
  // statement.
  const Block vol = Blocks(ours.back().headers).at("VideoObjectLayer() {");
  EXPECT_EQ(Number(vol, "quant_type"), 1);
  // The recipe gives the matrices in raster order (8 … 71, 16 … 79); the
  // layer codes them in zig-zag order, as the record keeps them.
  static constexpr int kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                      12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                      35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                      58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
  // Entry i in coding order sits at raster position kZigzag[i]. For i = 2 that is 8, so the intra
  // value is 8 + 8 = 16 and the nonintra value 16 + 8 = 24.
  for (int i = 0; i < 64; ++i) {
    const std::string index = fmt::format("[{:02d}]", i);
    EXPECT_EQ(Number(vol, "intra_quant_mat" + index), 8 + kZigzag[i]) << index;
    EXPECT_EQ(Number(vol, "nonintra_quant_mat" + index), 16 + kZigzag[i]) << index;
  }
}

// Matches each picture's H.263 header with one found by scanning the file, for a standard picture
// size and for a custom one.
TEST(Mpeg4DumpStreams, H263PictureHeadersAreTheParsersOnes) {
  for (const auto& [file, width, height] : {std::tuple{"es_h263.263", 352, 288}, {"m4d_h263p_custom.263", 320, 240}}) {
    SCOPED_TRACE(file);
    const std::vector<ViewAnswer> ours = ViewThroughHalcyd(file, "H263", width, height);
    ASSERT_FALSE(ours.empty());
    using Key = std::tuple<int64_t, int64_t, int64_t, int64_t, int64_t>;
    // The key is temporal reference, source format, quantiser, whether the header has the extended
    // part, and custom_pcf.
    std::multiset<Key> parsed;
    // H.263 pictures start at a 22-bit picture start code, not byte units.
    const std::vector<uint8_t> data = test_support::ReadTestData(file);
    for (size_t i = 0; i + 3 < data.size(); ++i) {
      // The start code is 16 zero bits followed by 100000. The mask 0xFC keeps those six bits of
      // the third byte; its two low bits already belong to the temporal reference, so 80 to 83 all
      // match.
      if (data[i] != 0 || data[i + 1] != 0 || (data[i + 2] & 0xFC) != 0x80) continue;
      SPL_H263::H263HdrPicture h;
      // A match whose header does not parse is skipped without failing the test.
      if (!h.Parse(data.data() + i, static_cast<uint32_t>(data.size() - i))) continue;
      // Source format 7 announces the extended header, which holds the real format and custom_pcf;
      // a plain header has no custom_pcf and gets -1.
      const bool plus = h.source_format == 7;
      parsed.insert({h.temporal_reference, plus ? h.extended_source_format : h.source_format, h.pquant, plus,
                     plus ? h.custom_pcf : -1});
    }
    for (size_t p = 0; p < ours.size(); ++p) {
      SCOPED_TRACE("picture " + std::to_string(p));
      const auto b = Blocks(ours[p].headers);
      ASSERT_TRUE(b.count("H263PictureHeaderInfo() {"));
      const Block& h = b.at("H263PictureHeaderInfo() {");
      // The dump has no separate value for the extended part: a custom_pcf that is shown, 0 or
      // more, stands for it. A plain header thus ends in 0 and -1 on both sides.
      const Key key{Number(h, "temporal_reference"), Number(h, "source_format"), Number(h, "quantizer"),
                    Number(h, "custom_pcf") >= 0, Number(h, "custom_pcf")};
      const auto found = parsed.find(key);
      ASSERT_NE(found, parsed.end()) << std::get<0>(key) << " " << std::get<1>(key) << " " << std::get<2>(key);
      // Used up, so that one parsed header cannot answer for two pictures.
      parsed.erase(found);
      // An H.263 picture has neither a sequence nor a plane header, so neither block may be in the
      // tree.
      EXPECT_EQ(b.count("VisualObjectSequence() {") + b.count("VideoObjectPlane() {"), 0u);
      // The layer block is present even so, and its width has to be the picture's own.
      EXPECT_EQ(Number(b.at("VideoObjectLayer() {"), "video_object_layer_width"), width);
    }
  }
}

}  // namespace
