// Ostrevin's per-picture record: every header field against FFmpeg's trace
// of the picture it describes, the field-pair layout of its table, and the
// hand-over.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "decoderrecords/mpeg2_records.h"
#include "outside/caldrith/tests/record_capture.h"
#include "outside/common/tests/decoder_test_support.h"
#include "spl/tests/trace_oracle.h"
#include "tests/support/lavc_oracle.h"
#include "tests/support/test_data.h"

namespace {

using namespace outside_test;
using namespace mpeg2_records;

// 40 ms in units of 100 ns, that is 25 pictures a second.
constexpr int64_t kFrame = 400000;

using Fields = std::map<std::string, int64_t>;

// For each picture of the trace (decoding order): the fields of the headers
// in force, by unit name.
std::vector<std::map<std::string, Fields>> TracedPictures(const std::string& file) {
  std::vector<std::map<std::string, Fields>> pictures;
  // Headers stay here until another of the same name replaces them, so a sequence or GOP header
  // sent once counts for all the pictures after it.
  std::map<std::string, Fields> current;
  for (const auto& unit : spl_test::ReadTrace(file + ".trace.txt", {"Slice Header", "Extension Data"})) {
    Fields fields;
    // emplace keeps the first value when a unit names a field twice.
    for (const auto& [name, value] : unit.fields) fields.emplace(name, value);
    if (unit.name == "Picture Header") {
      // The coding extension belongs to one picture only. Without this, a picture lacking its own
      // would be compared with that of the picture before.
      current.erase("Picture Coding Extension");
      current[unit.name] = fields;
      pictures.push_back(current);
    } else {
      current[unit.name] = fields;
      // The extension comes after the picture header, when the picture's copy of the headers has
      // already been stored, so it has to be added to that copy as well.
      if (unit.name == "Picture Coding Extension" && !pictures.empty()) pictures.back()[unit.name] = fields;
    }
  }
  return pictures;
}

// A copy that outlasts the delivery. info.mbs still points into the decoder's own table, so tests
// read the macroblocks from mbs instead.
struct Mpeg2Copy {
  const void* address = nullptr;
  Mpeg2PictureInfo info{};
  std::vector<Mpeg2MbInfo> mbs;
};

// Plays the file through the decoder and returns one entry for each sample received. A sample
// without a record still gets its entry, with a null address, so that indexes match the pictures
// delivered.
std::vector<Mpeg2Copy> Mpeg2RecordsOf(const std::string& file) {
  std::vector<Mpeg2Copy> records;
  DecoderChain chain(InputTypeFor(file, outside::VideoCodec::Mpeg2, kFrame), false, PacketSamples(file, kFrame));
  EXPECT_EQ(chain.connected, S_OK);
  // The ASSERT macros need a function returning void, so a failed connection is reported above and
  // ends here with an empty list.
  if (chain.connected != S_OK) return records;
  outside::COutsideDecoder* decoder = chain.decoder.Get();
  // Runs while the decoder is handing over a sample, so the record is copied for that very picture
  // and not after later ones have followed.
  chain.sink->onReceive = [&](IMediaSample*) {
    Mpeg2Copy c;
    c.address = RecordAddress(decoder, kMpeg2RecordParam);
    if (const auto* r = static_cast<const Mpeg2PictureInfo*>(c.address)) {
      c.info = *r;
      // A record without a table leaves mbs empty, which a comparison with the picture's size in
      // macroblocks then shows.
      if (r->mbs) c.mbs.assign(r->mbs, r->mbs + size_t(r->width_mbs) * size_t(r->height_mbs));
    }
    records.push_back(std::move(c));
  };
  EXPECT_TRUE(chain.PlayToEnd());
  // The callback refers to locals of this function, so it is taken off before they go.
  chain.sink->onReceive = nullptr;
  return records;
}

class Mpeg2RecordTrace : public testing::TestWithParam<const char*> {};

TEST_P(Mpeg2RecordTrace, EveryHeaderFieldIsTheTracedOneOfItsPicture) {
  const std::string file = GetParam();
  const std::vector<Mpeg2Copy> records = Mpeg2RecordsOf(file);
  const auto traced = TracedPictures(file);
  // Records come in the order of the samples, the trace in decoding order. units[i] is the index
  // in the trace of the picture that record i describes.
  const std::vector<size_t> units = UnitOfEachPicture(file);
  ASSERT_EQ(records.size(), units.size());
  for (size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE("picture " + std::to_string(i));
    ASSERT_NE(records[i].address, nullptr);
    ASSERT_LT(units[i], traced.size());
    const Mpeg2PictureInfo& r = records[i].info;
    const auto& t = traced[units[i]];
    // An ASSERT inside a lambda leaves only the lambda: a header missing from the trace is a
    // failure, but the remaining fields are still compared.
    auto expect = [&](const char* unit, const std::string& name, int64_t value) {
      auto u = t.find(unit);
      ASSERT_NE(u, t.end()) << unit;
      auto f = u->second.find(name);
      // Optional fields, such as the matrices when their load flags are 0, are absent from the
      // trace and are passed over.
      if (f == u->second.end()) return;  // not coded in this header
      EXPECT_EQ(value, f->second) << unit << " " << name;
    };
    EXPECT_EQ(r.mpeg2, 1);
    // The presence flag comes first, since the fields below mean something only when the header
    // was there. The same holds for each header that follows.
    ASSERT_EQ(r.sequence_header_present, 1);
    const Mpeg2SequenceHeaderRecord& sh = r.sequence_header;
    expect("Sequence Header", "horizontal_size_value", sh.horizontal_size_value);
    expect("Sequence Header", "vertical_size_value", sh.vertical_size_value);
    expect("Sequence Header", "aspect_ratio_information", sh.aspect_ratio_information);
    expect("Sequence Header", "frame_rate_code", sh.frame_rate_code);
    expect("Sequence Header", "bit_rate_value", sh.bit_rate_value);
    expect("Sequence Header", "vbv_buffer_size_value", sh.vbv_buffer_size_value);
    expect("Sequence Header", "constrained_parameters_flag", sh.constrained_parameters_flag);
    expect("Sequence Header", "load_intra_quantiser_matrix", sh.load_intra_quantiser_matrix);
    expect("Sequence Header", "load_non_intra_quantiser_matrix", sh.load_non_intra_quantiser_matrix);
    // The index is the same on both sides, so the record must keep the values in the order in
    // which the trace numbers them.
    for (int j = 0; j < 64; ++j) {
      expect("Sequence Header", "intra_quantiser_matrix[" + std::to_string(j) + "]", sh.intra_quantiser_matrix[j]);
      expect("Sequence Header", "non_intra_quantiser_matrix[" + std::to_string(j) + "]",
             sh.non_intra_quantiser_matrix[j]);
    }
    ASSERT_EQ(r.sequence_extension_present, 1);
    const Mpeg2SequenceExtensionRecord& se = r.sequence_extension;
    expect("Sequence Extension", "profile_and_level_indication", se.profile_and_level_indication);
    expect("Sequence Extension", "progressive_sequence", se.progressive_sequence);
    expect("Sequence Extension", "chroma_format", se.chroma_format);
    expect("Sequence Extension", "horizontal_size_extension", se.horizontal_size_extension);
    expect("Sequence Extension", "vertical_size_extension", se.vertical_size_extension);
    expect("Sequence Extension", "bit_rate_extension", se.bit_rate_extension);
    expect("Sequence Extension", "vbv_buffer_size_extension", se.vbv_buffer_size_extension);
    expect("Sequence Extension", "low_delay", se.low_delay);
    expect("Sequence Extension", "frame_rate_extension_n", se.frame_rate_extension_n);
    expect("Sequence Extension", "frame_rate_extension_d", se.frame_rate_extension_d);
    // GOP headers are optional in MPEG-2, so one is demanded of the record only once the trace has
    // shown one.
    if (t.count("Group of Pictures Header")) {
      ASSERT_EQ(r.gop_header_present, 1);
      expect("Group of Pictures Header", "time_code", r.gop_header.time_code);
      expect("Group of Pictures Header", "closed_gop", r.gop_header.closed_gop);
      expect("Group of Pictures Header", "broken_link", r.gop_header.broken_link);
    }
    ASSERT_EQ(r.picture_header_present, 1);
    expect("Picture Header", "temporal_reference", r.picture_header.temporal_reference);
    expect("Picture Header", "picture_coding_type", r.picture_header.picture_coding_type);
    expect("Picture Header", "vbv_delay", r.picture_header.vbv_delay);
    ASSERT_EQ(r.picture_coding_extension_present, 1);
    const Mpeg2PictureCodingExtensionRecord& pc = r.picture_coding_extension;
    // s is the direction, forward then backward, and k the component, horizontal then vertical.
    for (int s = 0; s < 2; ++s)
      for (int k = 0; k < 2; ++k)
        expect("Picture Coding Extension", "f_code[" + std::to_string(s) + "][" + std::to_string(k) + "]",
               pc.f_code[s][k]);
    expect("Picture Coding Extension", "intra_dc_precision", pc.intra_dc_precision);
    expect("Picture Coding Extension", "picture_structure", pc.picture_structure);
    expect("Picture Coding Extension", "top_field_first", pc.top_field_first);
    expect("Picture Coding Extension", "frame_pred_frame_dct", pc.frame_pred_frame_dct);
    expect("Picture Coding Extension", "concealment_motion_vectors", pc.concealment_motion_vectors);
    expect("Picture Coding Extension", "q_scale_type", pc.q_scale_type);
    expect("Picture Coding Extension", "intra_vlc_format", pc.intra_vlc_format);
    expect("Picture Coding Extension", "alternate_scan", pc.alternate_scan);
    expect("Picture Coding Extension", "repeat_first_field", pc.repeat_first_field);
    expect("Picture Coding Extension", "chroma_420_type", pc.chroma_420_type);
    expect("Picture Coding Extension", "progressive_frame", pc.progressive_frame);
    expect("Picture Coding Extension", "composite_display_flag", pc.composite_display_flag);
    // The structure stands in the record itself too, where MPEG-1 pictures, having no coding
    // extension, can also give it.
    EXPECT_EQ(r.picture_structure, pc.picture_structure);
    // Rounded up to whole macroblocks: 720 gives 45, and 721 would give 46.
    EXPECT_EQ(r.width_mbs, (sh.horizontal_size_value + 15) / 16);
    EXPECT_EQ(records[i].mbs.size(), size_t(r.width_mbs) * size_t(r.height_mbs));
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Mpeg2RecordTrace,
                         testing::Values("ves_mpeg2.m2v", "ves_mpeg2_matrices.m2v", "ves_mpeg2_closed_gop.m2v",
                                         "ves_mpeg2_interlaced.m2v", "ves_mpeg2_422.m2v"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           // A gtest name may hold only letters, digits and underscores, so a file
                           // name with its dot cannot serve as it is.
                           return test_support::FixtureTestName(info.param);
                         });

// The table the walker filled, as the decoder hands it over, against
// libavcodec decoding the same stream in the test process: the quantiser
// scale of each macroblock's code and which macroblocks are intra. The last
// picture (flushed at the end) comes without libavcodec's side data.
TEST_P(Mpeg2RecordTrace, MacroblockTableIsTheWalkersAsLibavcodecSeesIt) {
  const std::string file = GetParam();
  const std::vector<Mpeg2Copy> records = Mpeg2RecordsOf(file);
  test_support::LavcOptions options;
  // Asks the oracle for the macroblock cells that CellAt reads below.
  options.macroblockCells = true;
  const auto oracle = test_support::LavcOracleOfFile(test_support::TestDataPath(file), options);
  ASSERT_EQ(records.size(), oracle.size());
  // Written as i + 1 < size so that an empty list ends the loop at once; size() - 1 would wrap
  // round to a huge number.
  for (size_t i = 0; i + 1 < records.size(); ++i) {
    SCOPED_TRACE("picture " + std::to_string(i));
    const Mpeg2Copy& r = records[i];
    const test_support::LavcPicture& p = oracle[i];
    ASSERT_TRUE(p.hasQp);
    // With q_scale_type 0 the quantiser scale is twice the code, so a code of 8 stands for 16. The
    // other scale is a table, and for it only the intra check below is made.
    const bool linear = !r.info.picture_coding_extension.q_scale_type;
    for (int row = 0; row < r.info.height_mbs; ++row)
      for (int col = 0; col < r.info.width_mbs; ++col) {
        // The table runs row by row: in a picture 45 wide, row 2, column 3 is entry 93.
        const Mpeg2MbInfo& mb = r.mbs[size_t(row * r.info.width_mbs + col)];
        if (linear) {
          // QpAt takes pixel positions, hence the 16, while CellAt takes macroblock positions.
          ASSERT_EQ(2 * mb.quantiser, p.QpAt(col * 16, row * 16)) << col << "," << row;
        }
        const std::string cell = p.CellAt(col, row);
        // An empty cell says nothing about the macroblock, so there is nothing to compare.
        if (cell.empty()) continue;
        // Both cases of the letter mean intra. The first mismatch ends the test, which keeps one
        // slip from filling the log with every macroblock after it.
        ASSERT_EQ((mb.modes & kMpeg2MbIntra) != 0, cell[0] == 'I' || cell[0] == 'i') << col << "," << row;
      }
  }
}

TEST(Mpeg2Records, MatricesFixtureLoadsBothMatrices) {
  const std::vector<Mpeg2Copy> records = Mpeg2RecordsOf("ves_mpeg2_matrices.m2v");
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records[0].info.sequence_header.load_intra_quantiser_matrix, 1);
  // MPEG-2 requires the first value of an intra matrix to be 8, the default one included, so it is
  // the load flag above that tells a loaded matrix from the default.
  EXPECT_EQ(records[0].info.sequence_header.intra_quantiser_matrix[0], 8);
}

TEST(Mpeg2Records, Mpeg1PicturesAreFramesWithoutExtensions) {
  DecoderChain chain(InputTypeFor("ves_mpeg1.m1v", outside::VideoCodec::Mpeg1, kFrame), false,
                     PacketSamples("ves_mpeg1.m1v", kFrame));
  ASSERT_EQ(chain.connected, S_OK);
  outside::COutsideDecoder* decoder = chain.decoder.Get();
  // The checks sit in a callback, which would pass unnoticed if no sample came, so the pictures
  // are counted and the count is tested at the end.
  int pictures = 0;
  chain.sink->onReceive = [&](IMediaSample*) {
    const auto* r = static_cast<const Mpeg2PictureInfo*>(RecordAddress(decoder, kMpeg2RecordParam));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->mpeg2, 0);
    // MPEG-1 codes no picture structure; the record gives its pictures as frames, so a reader need
    // not treat them apart.
    EXPECT_EQ(r->picture_structure, kMpeg2FramePicture);
    EXPECT_EQ(r->sequence_extension_present, 0);
    EXPECT_EQ(r->picture_coding_extension_present, 0);
    EXPECT_EQ(r->picture_header_present, 1);
    ++pictures;
  };
  ASSERT_TRUE(chain.PlayToEnd());
  chain.sink->onReceive = nullptr;
  EXPECT_GT(pictures, 0);
}

TEST(Mpeg2Records, RecordInsideAndAfterReceiveIsTheSameAndNullBeforeTheFirstPicture) {
  DecoderChain chain(InputTypeFor("ves_mpeg2.m2v", outside::VideoCodec::Mpeg2, kFrame), false,
                     PacketSamples("ves_mpeg2.m2v", kFrame));
  ASSERT_EQ(chain.connected, S_OK);
  outside::COutsideDecoder* decoder = chain.decoder.Get();
  // Connected but not yet fed, the decoder has no picture to describe.
  EXPECT_EQ(RecordAddress(decoder, kMpeg2RecordParam), nullptr);
  const void* inside = nullptr;
  // Kept by value and overwritten with each sample, so after the run it holds the header seen with
  // the last one, apart from the decoder's memory.
  Mpeg2PictureHeaderRecord lastHeader{};
  chain.sink->onReceive = [&](IMediaSample*) {
    inside = RecordAddress(decoder, kMpeg2RecordParam);
    if (inside) lastHeader = static_cast<const Mpeg2PictureInfo*>(inside)->picture_header;
  };
  ASSERT_TRUE(chain.PlayToEnd());
  chain.sink->onReceive = nullptr;
  const void* after = RecordAddress(decoder, kMpeg2RecordParam);
  // Needed before the comparison, because two null pointers would be equal as well.
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after, inside);
  const auto* r = static_cast<const Mpeg2PictureInfo*>(after);
  // The same address alone would not show that the content stayed, so the header is compared with
  // the copy taken during the last delivery.
  EXPECT_EQ(r->picture_header.temporal_reference, lastHeader.temporal_reference);
  EXPECT_EQ(r->picture_header.picture_coding_type, lastHeader.picture_coding_type);
}

}  // namespace
