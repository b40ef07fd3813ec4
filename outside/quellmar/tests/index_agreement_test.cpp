#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "indexbuilder/analizer.h"
#include "indexbuilder/tests/damaged_tables.h"
#include "indexbuilder/tests/index_run.h"
#include "outside/quellmar/demux_session.h"
#include "outside/quellmar/tests/memory_reader.h"
#include "spl/mpeg4/mpeg4_hdr_vid_obj_layer.h"
#include "spl/mpeg4/mpeg4_hdr_vid_obj_plane.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace quellmar {
namespace {

using namespace test_support;

struct Picture {
  int64_t offset;
  bool sync;
};

// The pictures of the first output, read in pieces of `step` bytes; as the
// filter, without those no decoder shows.
std::vector<Picture> Delivered(const std::vector<uint8_t>& file, size_t step) {
  std::vector<Picture> out;
  const ProbeResult probe = ProbeStream(file.data(), file.size());
  EXPECT_EQ(probe.hr, S_OK);
  DemuxSession session(probe);
  const DemuxSession::Reader reader = testing::MemoryReader(file);
  EXPECT_TRUE(session.Prescan(reader, 10'000'000));
  session.Start({[&](size_t index, PictureUnit&& unit) {
                   if (index == 0 && !unit.unshown) out.push_back({unit.packetOffset, unit.sync});
                 },
                 nullptr});
  for (size_t at = 0; at < file.size(); at += step)
    session.Feed(static_cast<int64_t>(at), file.data() + at, std::min(step, file.size() - at));
  session.Finish();
  return out;
}

// ffprobe's frames of the first video stream.
size_t OracleFrameCount(const std::string& fixture) {
  const auto streamRows = ReadCsv(fixture + ".streams.csv");
  const auto types = CsvColumn(streamRows, "codec_type"), indexes = CsvColumn(streamRows, "index");
  std::string first;
  for (size_t i = 0; i < types.size() && first.empty(); ++i)
    if (types[i] == "video") first = indexes[i];
  const auto streams = CsvColumn(ReadCsv(fixture + ".frames.csv"), "stream_index");
  return static_cast<size_t>(std::count(streams.begin(), streams.end(), first));
}

class IndexAgreementTest : public ::testing::TestWithParam<const char*> {};

// Frame seeking finds a picture by the offset of its index entry: each
// picture delivered is the entry at its position, with the entry's offset
// and an intra type exactly when it is a sync point.
TEST_P(IndexAgreementTest, PicturesAreTheIndexBuildersEntriesOneByOne) {
  const std::string fixture = GetParam();
  TempDir dir;
  const std::string index = dir.File("index.vlmix");
  CAnalizer analyzer;
  ASSERT_EQ(index_test::IndexFile(analyzer, TestDataPath(fixture), index), S_OK);
  const index_test::MixFile mix = index_test::ReadMix(index);
  ASSERT_TRUE(mix.wellFormed);

  const std::vector<uint8_t> file = ReadTestData(fixture);
  for (size_t step : {size_t{65536}, size_t{4096}}) {
    SCOPED_TRACE("pieces of " + std::to_string(step));
    const std::vector<Picture> pictures = Delivered(file, step);
    ASSERT_EQ(pictures.size(), mix.entries.size());
    for (size_t i = 0; i < pictures.size(); ++i) {
      const std::string type = index_test::TypeText(mix.entries[i]);
      EXPECT_EQ(pictures[i].offset, mix.entries[i].offset) << "picture " << i;
      EXPECT_EQ(pictures[i].sync, type == "I" || type == "IDR") << "picture " << i << " of type " << type;
    }
  }
  EXPECT_EQ(mix.entries.size(), OracleFrameCount(fixture));
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, IndexAgreementTest,
    ::testing::Values("es_h263.263", "es_h263_qcif_wrap.263", "es_h263p.263", "es_h264.264", "es_h264_444.264",
                      "es_h264_cavlc_id3.264", "es_h264_high422.264", "es_h264_hrd.264", "es_h264_interlaced.264",
                      "es_h264_open_gop.264", "es_h264_pic_struct.264", "es_h264_scenecut.264", "ts_h264_scenecut.ts", "es_h264_poc2.264", "es_h264_pyramid.264",
                      "es_h264_sei.264", "es_h264_slices8.264", "es_mpeg4.m4v", "es_mpeg4_dp.m4v",
                      "es_mpeg4_interlaced.m4v", "es_mpeg4_mpeg_quant.m4v", "es_mpeg4_qpel_gmc.m4v", "es_mpeg4_r30.m4v",
                      "m4d_xvid_nvop.m4v",
                      "m2ts_h264_ac3.m2ts", "ps_ac3.vob", "ps_ac3_lpcm.vob", "ps_h264.vob", "ps_mp2.vob",
                      "ps_mp2_late_audio.vob", "ps_two_video.mpg", "sys_mpeg1.mpg", "ts_h264_aac.ts",
                      "ts_h264_latm.ts", "ts_h264_open_gop.ts", "ts_h264_slices_hrd.ts", "ts_mpeg2_ac3.ts",
                      "ts_mpeg2_ac3_system_b.ts", "ts_mpeg2_mp2.ts", "ts_mpeg2_mp2_late_audio.ts",
                      "ts_mpeg2_open_gop.ts", "ts_mpeg4_aac.ts", "ts_pcrgap.ts", "ts_two_programs.ts", "ves_mpeg1.m1v",
                      "ves_mpeg2.m2v", "ves_mpeg2_422.m2v", "ves_mpeg2_closed_gop.m2v", "ves_mpeg2_interlaced.m2v",
                      "ves_mpeg2_matrices.m2v", "ps_scr_reads_E0.vob", "ps_scr_reads_C0.vob",
                      "sys_header_length_bit12.mpg", "ps_header_length_bit15.vob"),
    [](const auto& info) { return FixtureTestName(info.param); });

// Streams as captured, not as encoded: cut at an arbitrary byte (inside a
// group, H.264 before its first parameter sets) or with one damaged picture
// header. Picture N is still entry N.
struct CapturedCase {
  const char* name;
  const char* fixture;
  std::vector<uint8_t> (*make)(std::vector<uint8_t> bytes);
  // The damage costs no picture: as many as the fixture has.
  bool everyPictureStays = false;
};

template <size_t kCut>
std::vector<uint8_t> CutAt(std::vector<uint8_t> bytes) {
  bytes.erase(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(std::min(kCut, bytes.size())));
  return bytes;
}

// The offset of the n-th (from 0) start code 00 00 01 `code`.
size_t NthStartCode(const std::vector<uint8_t>& bytes, uint8_t code, int n) {
  for (size_t i = 0; i + 3 < bytes.size(); ++i)
    if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1 && bytes[i + 3] == code && n-- == 0) return i;
  return bytes.size();
}

// An MPEG-2 picture header of coding type 4 (D) before the sixth picture.
// A fixture damaged as it was made.
std::vector<uint8_t> AsMade(std::vector<uint8_t> bytes) { return bytes; }

std::vector<uint8_t> WithDPictureHeader(std::vector<uint8_t> bytes) {
  static const uint8_t kHeader[] = {0, 0, 1, 0, 0x00, 0x27, 0xFF, 0xF8};
  const size_t at = NthStartCode(bytes, 0x00, 5);
  bytes.insert(bytes.begin() + static_cast<ptrdiff_t>(at), std::begin(kHeader), std::end(kHeader));
  return bytes;
}

// The coding type of the third B picture whose header lies whole in one
// piece of `piece` bytes (a transport packet) made 5, a reserved value.
template <size_t kPiece>
std::vector<uint8_t> WithBPictureOfType5(std::vector<uint8_t> bytes) {
  for (size_t i = 0, b = 0; i + 5 < bytes.size(); ++i) {
    if (bytes[i] != 0 || bytes[i + 1] != 0 || bytes[i + 2] != 1 || bytes[i + 3] != 0) continue;
    if (kPiece != 0 && (i % kPiece < 4 || i % kPiece + 6 > kPiece)) continue;
    if ((bytes[i + 5] >> 3 & 7) != 3 || ++b < 3) continue;
    bytes[i + 5] = static_cast<uint8_t>((bytes[i + 5] & ~0x38) | 5 << 3);
    break;
  }
  return bytes;
}

// The fifth VOP's coding type made 11 (sprite) in a layer without sprites.
std::vector<uint8_t> WithSpriteVop(std::vector<uint8_t> bytes) {
  const size_t at = NthStartCode(bytes, 0xB6, 4);
  if (at + 4 < bytes.size()) bytes[at + 4] |= 0xC0;
  return bytes;
}

// The third P-VOP made not coded, keeping its time: it repeats its reference
// in a time slot of its own (the decoder shows that copy), so it stays a
// picture, unlike a packed B-VOP's placeholder.
std::vector<uint8_t> WithNotCodedPVop(std::vector<uint8_t> bytes) {
  const size_t volAt = NthStartCode(bytes, 0x20, 0);
  SPL_MPEG4::MPEG4HdrVidObjLayer vol;
  if (volAt >= bytes.size() ||
      !vol.Parse(bytes.data() + volAt, static_cast<uint32_t>(std::min<size_t>(bytes.size() - volAt, 256)), nullptr))
    return bytes;
  auto bitAt = [&](size_t bit) { return bytes[bit / 8] >> (7 - bit % 8) & 1; };
  auto setBit = [&](size_t bit, int value) {
    const uint8_t mask = static_cast<uint8_t>(0x80 >> bit % 8);
    bytes[bit / 8] = static_cast<uint8_t>(value ? bytes[bit / 8] | mask : bytes[bit / 8] & ~mask);
  };
  for (int n = 0, p = 0;; ++n) {
    const size_t at = NthStartCode(bytes, 0xB6, n);
    if (at + 8 >= bytes.size()) return bytes;
    if (bytes[at + 4] >> 6 != SPL_MPEG4::Vop_P || ++p < 3) continue;
    // vop_coding_type, modulo_time_base's ones and its 0, a marker, the
    // increment and a marker come before vop_coded.
    size_t bit = (at + 4) * 8 + 2;
    while (bitAt(bit)) ++bit;
    bit += 2 + static_cast<size_t>(vol.time_inc_bits) + 1;
    setBit(bit++, 0);
    // next_start_code(): a 0, then 1s up to the byte's end.
    setBit(bit++, 0);
    for (; bit % 8 != 0; ++bit) setBit(bit, 1);
    const size_t next = NthStartCode(bytes, 0xB6, n + 1);
    bytes.erase(bytes.begin() + static_cast<ptrdiff_t>(bit / 8), bytes.begin() + static_cast<ptrdiff_t>(next));
    return bytes;
  }
}

// A transport stream whose only parameter sets come with its first picture.
constexpr const char* kOneIdr = "ts_h264_scenecut.ts";

class CapturedAgreementTest : public ::testing::TestWithParam<CapturedCase> {};

TEST_P(CapturedAgreementTest, PicturesAreTheIndexBuildersEntriesOneByOne) {
  const std::string fixture = GetParam().fixture;
  const std::vector<uint8_t> file = GetParam().make(ReadTestData(fixture));
  const index_test::IndexedBytes index = index_test::IndexBytes(file, fixture.substr(fixture.rfind('.')));
  ASSERT_TRUE(SUCCEEDED(index.status));
  ASSERT_TRUE(index.mix.wellFormed);
  ASSERT_FALSE(index.mix.entries.empty());
  if (GetParam().everyPictureStays) {
    EXPECT_EQ(index.mix.entries.size(), Delivered(ReadTestData(fixture), 65536).size());
  }
  for (size_t step : {size_t{65536}, size_t{4096}}) {
    SCOPED_TRACE("pieces of " + std::to_string(step));
    const std::vector<Picture> pictures = Delivered(file, step);
    ASSERT_EQ(pictures.size(), index.mix.entries.size());
    for (size_t i = 0; i < pictures.size(); ++i) {
      const std::string type = index_test::TypeText(index.mix.entries[i]);
      EXPECT_EQ(pictures[i].offset, index.mix.entries[i].offset) << "picture " << i;
      EXPECT_EQ(pictures[i].sync, type == "I" || type == "IDR") << "picture " << i << " of type " << type;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Streams, CapturedAgreementTest,
    ::testing::Values(CapturedCase{"TsH264Cut", "ts_h264_open_gop.ts", &CutAt<20'000>},
                      CapturedCase{"PsH264Cut", "ps_h264.vob", &CutAt<10'000>},
                      CapturedCase{"EsH264Cut", "es_h264_open_gop.264", &CutAt<10'000>},
                      CapturedCase{"TsMpeg2Cut", "ts_mpeg2_open_gop.ts", &CutAt<100'000>},
                      CapturedCase{"PsMpeg2Cut", "ps_mp2.vob", &CutAt<100'000>},
                      CapturedCase{"Mpeg2DPictureHeader", "ves_mpeg2.m2v", &WithDPictureHeader},
                      CapturedCase{"Mpeg2CodingType5", "ves_mpeg2.m2v", &WithBPictureOfType5<0>, true},
                      CapturedCase{"TsMpeg2CodingType5", "ts_mpeg2_open_gop.ts", &WithBPictureOfType5<188>, true},
                      CapturedCase{"Mpeg4DamagedVop", "es_mpeg4.m4v", &WithSpriteVop},
                      CapturedCase{"Mpeg1LostP", "ves_mpeg1_lost_p.m1v", &AsMade, true},
                      CapturedCase{"Mpeg1LostGroupOpeningI", "ves_mpeg1_lost_gop_i.m1v", &AsMade, true},
                      CapturedCase{"Mpeg4NotCodedVopOfItsOwnTime", "es_mpeg4.m4v", &WithNotCodedPVop, true},
                      // The only parameter sets come before the first tables,
                      // which are damaged or lost; PMTs with spare bytes.
                      CapturedCase{"TsFirstPatCrc", kOneIdr, &index_test::WithFirstPatCrcDamaged, true},
                      CapturedCase{"TsFirstPmtBit", kOneIdr, &index_test::WithFirstPmtBitFlipped, true},
                      CapturedCase{"TsFirstPatPacketLost", kOneIdr, &index_test::WithFirstPatPacketLost, true},
                      CapturedCase{"TsSparePmtBytes", kOneIdr, &index_test::WithSpareBytesInEveryPmt<2>, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quellmar
