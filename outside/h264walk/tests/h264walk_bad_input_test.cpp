// The walker on broken slices: cut short at every byte, bits flipped, a
// first macroblock past the picture, slices out of order. It must count the
// errors, keep its records within what it read and never read outside the
// unit it was given (each unit is copied into a buffer of its exact size, so
// the sanitizer build catches any stray read).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "outside/h264walk/h264walk.h"
#include "outside/h264walk/tests/h264_walked_stream.h"
#include "spl/h264/h264_hdr_slice.h"
#include "spl/h264/h264_parameter_sets.h"
#include "tests/support/test_data.h"
#include "tests/support/test_seed.h"

namespace {

using avc_records::AvcMbInfo;
using namespace h264walk_test;

struct Walk {
  bool parsed = false;
  h264walk::WalkStats stats;
  std::vector<AvcMbInfo> mbs;
};

// Walks one slice unit alone, its header parsed from the (broken) bytes.
Walk WalkUnit(const SPL_H264::H264ParameterSets& sets, std::vector<uint8_t> nal) {
  Walk w;
  nal.shrink_to_fit();
  SPL_H264::H264HdrSlice slice;
  if (!slice.ParseNal(nal.data(), static_cast<uint32_t>(nal.size()), sets)) return w;
  const auto* pps = sets.GetPictParSet(slice.pic_parameter_set_id);
  const auto* sps = sets.GetSeqParSet(pps->seq_parameter_set_id);
  w.parsed = true;
  w.mbs.resize(sps->PicWidthInMbs() * sps->FrameHeightInMbs());
  h264walk::PictureWalker walker;
  walker.BeginPicture(*sps, slice, w.mbs.data(), w.mbs.size());
  walker.WalkSlice(nal.data(), nal.size(), *sps, *pps, slice, 0);
  w.stats = walker.Stats();
  return w;
}

// Whatever the input, the records stay within what was read.
void ExpectSane(const Walk& w, size_t bytes) {
  EXPECT_LE(w.stats.macroblocks, static_cast<int>(w.mbs.size()));
  EXPECT_LE(w.stats.errors + w.stats.unsupported, 1);
  int64_t bits = 0;
  for (const AvcMbInfo& mb : w.mbs) {
    EXPECT_GE(mb.size_bits, 0);
    EXPECT_GE(mb.coefficient_bits, 0);
    EXPECT_LE(mb.coefficient_bits, mb.size_bits);
    EXPECT_LE(mb.kind, 9);
    EXPECT_LE(mb.intra_chroma_pred_mode, 3);
    for (int8_t m : mb.intra4x4_pred_mode) EXPECT_LE(m, 8);
    bits += mb.size_bits;
  }
  EXPECT_LE(bits, static_cast<int64_t>(bytes) * 8);
}

// The first slice unit of each slice type in the stream.
std::vector<std::vector<uint8_t>> OnePerType(const std::vector<uint8_t>& stream) {
  std::vector<std::vector<uint8_t>> units;
  bool seen[5] = {};
  for (const WalkedPicture& p : WalkStream(stream))
    for (const WalkedSlice& s : p.slices)
      if (!seen[s.slice_type % 5]) {
        seen[s.slice_type % 5] = true;
        units.emplace_back(stream.begin() + static_cast<long>(s.nal), stream.begin() + static_cast<long>(s.nal + s.size));
      }
  return units;
}

class H264WalkerBadInput : public ::testing::TestWithParam<std::string> {};

TEST_P(H264WalkerBadInput, SlicesCutAtEveryByteEndWithAnErrorAndNoStrayRead) {
  const std::vector<uint8_t> stream = test_support::ReadTestData(GetParam());
  const auto sets = ParameterSetsOf(stream);
  for (const std::vector<uint8_t>& unit : OnePerType(stream)) {
    const bool whole = WalkUnit(*sets, unit).stats.errors == 0;
    const size_t span = std::min<size_t>(unit.size() - 1, 2000);
    int errors = 0, cuts = 0;
    for (size_t cut = 1; cut <= span; ++cut) {
      const Walk w = WalkUnit(*sets, {unit.begin(), unit.begin() + static_cast<long>(cut)});
      if (!w.parsed) continue;
      ++cuts;
      ExpectSane(w, cut);
      errors += w.stats.errors;
      if (HasFailure()) {
        ADD_FAILURE() << "slice type " << (unit[1] >> 5) << " cut at " << cut;
        return;
      }
    }
    // Nearly every cut of a slice read whole falls inside a macroblock.
    if (whole) {
      EXPECT_GT(errors, cuts * 9 / 10);
    }
  }
}

TEST_P(H264WalkerBadInput, FlippedBitsAreCountedAsErrorsNeverReadPast) {
  const std::vector<uint8_t> stream = test_support::ReadTestData(GetParam());
  const auto sets = ParameterSetsOf(stream);
  std::mt19937_64 random(test_support::Seed());
  const int iterations = test_support::Iterations(150);
  for (const std::vector<uint8_t>& clean : OnePerType(stream)) {
    int errors = 0;
    for (int i = 0; i < iterations; ++i) {
      std::vector<uint8_t> bytes = clean;
      for (int flips = 1 + static_cast<int>(random() % 8); flips > 0; --flips)
        bytes[1 + random() % (bytes.size() - 1)] ^= static_cast<uint8_t>(1u << (random() % 8));
      const Walk w = WalkUnit(*sets, bytes);
      ExpectSane(w, bytes.size());
      errors += w.stats.errors;
      if (HasFailure()) {
        ADD_FAILURE() << "seed " << test_support::Seed() << " iteration " << i;
        return;
      }
    }
    EXPECT_GT(errors, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, H264WalkerBadInput,
                         ::testing::Values("es_h264_cavlc_baseline.264", "es_h264_cavlc_id3.264",
                                           "es_h264_cavlc_mbaff.264", "es_h264_cavlc_422.264",
                                           "es_h264_cavlc_pcm.264", "es_h264_cavlc_444.264",
                                           "es_h264_direct_temporal_mbaff.264", "es_h264.264",
                                           "es_h264_pyramid.264", "es_h264_slices8.264", "es_h264_high422.264",
                                           "es_h264_444.264", "es_h264_interlaced.264", "es_h264_open_gop.264",
                                           "es_h264_poc2.264", "es_h264_cabac_mbaff.264", "es_h264_cabac_pcm.264",
                                           "es_h264_cabac_idc2.264", "es_h264_cabac_idc1.264",
                                           "es_h264_cabac_idc1_8x8.264", "es_h264_cabac_idc1_8x8_qp12.264",
                                           "es_h264_cabac_idc1_mbaff.264", "es_h264_cabac_idc1_mbaff_qp8.264",
                                           "es_h264_cabac_mbaff_i16x16.264", "es_h264_cabac_444_mbaff_idc1.264",
                                           "es_h264_direct_temporal.264", "es_h264_high10.264",
                                           "es_h264_cavlc_high10_pcm.264"),
                         [](const auto& info) { return test_support::FixtureTestName(info.param); });

// Whole streams with temporal direct B pictures, bits flipped in their
// slices (headers included): the reference model and the co-located
// mapping never give an index past the list, a known index only to direct
// blocks, and never read outside the stream.
TEST(H264WalkerBadInput, FlippedSlicesLeaveTemporalDirectIndicesWithinTheirLists) {
  const std::vector<uint8_t> clean = test_support::ReadTestData("es_h264_direct_temporal_ref3.264");
  std::vector<std::pair<size_t, size_t>> slices;  // the slice units' bytes past their NAL header
  for (const WalkedPicture& p : WalkStream(clean))
    for (const WalkedSlice& s : p.slices) slices.emplace_back(s.nal + 1, s.size - 1);
  ASSERT_FALSE(slices.empty());
  std::mt19937_64 random(test_support::Seed());
  const int iterations = test_support::Iterations(40);
  for (int i = 0; i < iterations; ++i) {
    std::vector<uint8_t> stream = clean;
    for (int flips = 1 + static_cast<int>(random() % 16); flips > 0; --flips) {
      const auto& [at, size] = slices[random() % slices.size()];
      stream[at + random() % std::min<size_t>(size, 24)] ^= static_cast<uint8_t>(1u << (random() % 8));
    }
    stream.shrink_to_fit();
    for (const WalkedPicture& p : WalkStream(stream)) {
      EXPECT_LE(p.stats.unknown_ref_macroblocks, p.stats.direct_macroblocks);
      for (const AvcMbInfo& mb : p.mbs)
        for (int k = 0; k < 32; ++k) {
          EXPECT_GE(mb.mv[k].ref_idx, -1);
          EXPECT_LT(mb.mv[k].ref_idx, 32);
        }
    }
    if (HasFailure()) {
      ADD_FAILURE() << "seed " << test_support::Seed() << " iteration " << i;
      return;
    }
  }
}

// Slices a picture cannot take: they are counted and leave the records as
// they were.
TEST(H264WalkerBadInput, SlicesOutOfOrderOrPastThePictureAreNotWalked) {
  const std::vector<uint8_t> stream = test_support::ReadTestData("es_h264_cavlc_baseline.264");
  const auto sets = ParameterSetsOf(stream);
  const std::vector<WalkedPicture> pictures = WalkStream(stream);
  ASSERT_GE(pictures.size(), 1u);
  const WalkedPicture& p = pictures[0];
  ASSERT_GE(p.slices.size(), 2u);
  std::vector<AvcMbInfo> mbs(p.mbs.size());
  h264walk::PictureWalker walker;
  auto walk = [&](const WalkedSlice& s) {
    SPL_H264::H264HdrSlice slice;
    EXPECT_TRUE(slice.ParseNal(stream.data() + s.nal, static_cast<uint32_t>(s.size), *sets));
    const auto* pps = sets->GetPictParSet(slice.pic_parameter_set_id);
    const auto* sps = sets->GetSeqParSet(pps->seq_parameter_set_id);
    if (walker.Stats().slices == 0 && walker.States().empty()) walker.BeginPicture(*sps, slice, mbs.data(), mbs.size());
    return walker.WalkSlice(stream.data() + s.nal, s.size, *sps, *pps, slice, walker.Stats().slices);
  };
  EXPECT_TRUE(walk(p.slices[1]));
  const std::vector<AvcMbInfo> after = mbs;
  // The first slice after the second: arbitrary slice order.
  EXPECT_FALSE(walk(p.slices[0]));
  EXPECT_EQ(walker.Stats().unsupported, 1);
  EXPECT_EQ(walker.Stats().last_unsupported, h264walk::Unsupported::kSliceOrder);
  EXPECT_EQ(std::memcmp(after.data(), mbs.data(), mbs.size() * sizeof(AvcMbInfo)), 0);
  // A picture array too small for the slice's first macroblock.
  h264walk::PictureWalker small;
  SPL_H264::H264HdrSlice slice;
  ASSERT_TRUE(slice.ParseNal(stream.data() + p.slices[1].nal, static_cast<uint32_t>(p.slices[1].size), *sets));
  const auto* pps = sets->GetPictParSet(slice.pic_parameter_set_id);
  const auto* sps = sets->GetSeqParSet(pps->seq_parameter_set_id);
  small.BeginPicture(*sps, slice, mbs.data(), static_cast<size_t>(p.slices[1].first_mb));
  EXPECT_FALSE(small.WalkSlice(stream.data() + p.slices[1].nal, p.slices[1].size, *sps, *pps, slice, 0));
  EXPECT_EQ(small.Stats().macroblocks, 0);
}

// A walker kept from picture to picture, as the decoder keeps it, takes
// nothing an earlier picture left for a neighbour: with a slice of the
// second picture lost, the slices after it walk as in a new walker.
TEST(H264WalkerBadInput, MacroblocksOfAnEarlierPictureAreNoNeighbours) {
  const std::vector<uint8_t> stream = test_support::ReadTestData("es_h264_slices8.264");
  const auto sets = ParameterSetsOf(stream);
  const std::vector<WalkedPicture> pictures = WalkStream(stream);
  ASSERT_GE(pictures.size(), 2u);
  ASSERT_GE(pictures[1].slices.size(), 3u);
  // Walks picture p without its slice `lost`, numbering the slices it is
  // given one after another, as a caller that never saw the lost one does.
  auto walkPicture = [&](h264walk::PictureWalker& walker, const WalkedPicture& p, size_t lost) {
    std::vector<AvcMbInfo> mbs(p.mbs.size());
    int number = 0;
    for (size_t k = 0; k < p.slices.size(); ++k) {
      if (k == lost) continue;
      const WalkedSlice& s = p.slices[k];
      SPL_H264::H264HdrSlice slice;
      EXPECT_TRUE(slice.ParseNal(stream.data() + s.nal, static_cast<uint32_t>(s.size), *sets));
      const auto* pps = sets->GetPictParSet(slice.pic_parameter_set_id);
      const auto* sps = sets->GetSeqParSet(pps->seq_parameter_set_id);
      if (number == 0) walker.BeginPicture(*sps, slice, mbs.data(), mbs.size());
      walker.WalkSlice(stream.data() + s.nal, s.size, *sps, *pps, slice, number++);
    }
    return mbs;
  };
  h264walk::PictureWalker kept, fresh;
  walkPicture(kept, pictures[0], SIZE_MAX);
  const std::vector<AvcMbInfo> afterKept = walkPicture(kept, pictures[1], 1);
  const std::vector<AvcMbInfo> afterFresh = walkPicture(fresh, pictures[1], 1);
  EXPECT_EQ(kept.Stats().errors, fresh.Stats().errors);
  EXPECT_EQ(std::memcmp(afterKept.data(), afterFresh.data(), afterKept.size() * sizeof(AvcMbInfo)), 0);
}

// A slice cut in the middle: the macroblocks it read keep their fields, the
// ones after the error carry none of the walker's (whatever was there).
TEST(H264WalkerBadInput, MacroblocksAfterTheErrorKeepNothingOfTheWalk) {
  for (const char* name : {"es_h264_cavlc_baseline.264", "es_h264_cabac_mbaff.264"}) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> stream = test_support::ReadTestData(name);
    const auto sets = ParameterSetsOf(stream);
    const std::vector<WalkedPicture> pictures = WalkStream(stream);
    ASSERT_FALSE(pictures.empty());
    const WalkedSlice& s = pictures[0].slices[0];
    std::vector<uint8_t> nal(stream.begin() + static_cast<long>(s.nal),
                             stream.begin() + static_cast<long>(s.nal + s.size / 2));
    SPL_H264::H264HdrSlice slice;
    ASSERT_TRUE(slice.ParseNal(nal.data(), static_cast<uint32_t>(nal.size()), *sets));
    const auto* pps = sets->GetPictParSet(slice.pic_parameter_set_id);
    const auto* sps = sets->GetSeqParSet(pps->seq_parameter_set_id);
    std::vector<AvcMbInfo> mbs(pictures[0].mbs.size());
    for (AvcMbInfo& mb : mbs) {
      mb.kind = 9;
      mb.mb_type = 3;
      mb.size_bits = mb.coefficient_bits = 77;
      mb.coded_block_bits[0] = 0xFFFF;
      mb.intra16x16_pred_mode = 2;
      mb.intra4x4_pred_mode[0] = 5;
      mb.sub_partition_mode[0] = 1;
    }
    h264walk::PictureWalker walker;
    walker.BeginPicture(*sps, slice, mbs.data(), mbs.size());
    EXPECT_FALSE(walker.WalkSlice(nal.data(), nal.size(), *sps, *pps, slice, 0));
    EXPECT_EQ(walker.Stats().errors, 1);
    const int read = walker.Stats().macroblocks;
    ASSERT_GT(read, 0);
    ASSERT_LT(read, static_cast<int>(mbs.size()));
    // In raster order of the records (MBAFF: pairs are read top, bottom).
    const bool mbaff = pictures[0].mbaff;
    const int width = pictures[0].width_mbs;
    for (int addr = read; addr < static_cast<int>(mbs.size()); ++addr) {
      const size_t index = mbaff ? static_cast<size_t>((addr / 2 / width) * 2 + addr % 2) * width + (addr / 2) % width
                                 : static_cast<size_t>(addr);
      const AvcMbInfo& mb = mbs[index];
      ASSERT_TRUE(mb.kind == 0 && mb.mb_type == 0 && mb.size_bits == 0 && mb.coefficient_bits == 0 &&
                  mb.coded_block_bits[0] == 0 && mb.intra16x16_pred_mode == 0 && mb.intra4x4_pred_mode[0] == 0 &&
                  mb.sub_partition_mode[0] == 0)
          << "macroblock address " << addr << " after " << read << " read";
    }
  }
}

}  // namespace
