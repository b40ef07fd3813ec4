// The walker on broken pictures: cut short at every byte, bits flipped,
// headers that allow no walk. It must count the errors, keep what it read
// before them and never read outside the bytes it was given (the inputs are
// copied into buffers of their exact size, so the sanitizer build catches any
// stray read).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "decoderrecords/mpeg2_records.h"
#include "outside/ostrevin/mpeg2_walker.h"
#include "outside/ostrevin/tests/mpeg2_coded_pictures.h"
#include "tests/support/test_data.h"
#include "tests/support/test_seed.h"

namespace {

using mpeg2_records::Mpeg2MbInfo;
using namespace ostrevin_test;

struct Walk {
  ostrevin::Mpeg2WalkResult result;
  std::vector<Mpeg2MbInfo> mbs;
};

// The records start as garbage: the walk must write every one of them.
Walk WalkBytes(const ostrevin::Mpeg2WalkParams& params, std::vector<uint8_t> bytes) {
  Walk w{{}, std::vector<Mpeg2MbInfo>(static_cast<size_t>(params.width_mbs) * params.height_mbs)};
  std::memset(static_cast<void*>(w.mbs.data()), 0x5A, w.mbs.size() * sizeof(Mpeg2MbInfo));
  bytes.shrink_to_fit();
  w.result = ostrevin::WalkMpeg2Picture(params, bytes.data(), bytes.size(), w.mbs.data());
  return w;
}

// Whatever the input, the records stay within what was read.
void ExpectSane(const Walk& w, size_t bytes) {
  EXPECT_LE(w.result.macroblocks, static_cast<int>(w.mbs.size()));
  int64_t bits = 0;
  for (const Mpeg2MbInfo& mb : w.mbs) {
    EXPECT_GE(mb.size_bits, 0);
    EXPECT_GE(mb.residual_bits, 0);
    EXPECT_GE(mb.quantiser, 0);
    EXPECT_LE(mb.quantiser, 31);
    bits += mb.size_bits;
  }
  EXPECT_LE(bits, static_cast<int64_t>(bytes) * 8);
}

// The first picture of each coding type in a stream.
std::vector<CodedPicture> OnePerType(const std::vector<CodedPicture>& pictures) {
  std::vector<CodedPicture> chosen;
  for (int type = 1; type <= 3; ++type) {
    const auto it = std::find_if(pictures.begin(), pictures.end(),
                                 [&](const CodedPicture& p) { return p.params.picture_coding_type == type; });
    if (it != pictures.end()) chosen.push_back(*it);
  }
  return chosen;
}

class Mpeg2WalkerBadInput : public ::testing::TestWithParam<std::string> {};

TEST_P(Mpeg2WalkerBadInput, SlicesCutAtEveryByteEndWithAnErrorAndNoStrayRead) {
  const std::vector<uint8_t> stream = test_support::ReadTestData(GetParam());
  for (const CodedPicture& p : OnePerType(SplitCodedPictures(stream))) {
    // Every cut inside the first three slices (MPEG-1 pictures here have
    // one), up to 3,000 bytes.
    const std::vector<SliceSpan> slices = SlicesOf(stream, p);
    ASSERT_FALSE(slices.empty());
    const size_t span = std::min<size_t>(slices[std::min<size_t>(slices.size(), 3) - 1].end - p.begin, 3000);
    int errors = 0;
    for (size_t cut = 1; cut <= span; ++cut) {
      const Walk w = WalkBytes(p.params, {stream.begin() + p.begin, stream.begin() + p.begin + cut});
      ExpectSane(w, cut);
      errors += w.result.errors;
      if (HasFailure()) {
        ADD_FAILURE() << "picture type " << p.params.picture_coding_type << " cut at " << cut;
        return;
      }
    }
    // Most cuts fall inside a macroblock.
    EXPECT_GT(errors, static_cast<int>(span / 2)) << "picture type " << p.params.picture_coding_type;
  }
}

TEST_P(Mpeg2WalkerBadInput, FlippedBitsAreCountedAsErrorsNeverReadPast) {
  const std::vector<uint8_t> stream = test_support::ReadTestData(GetParam());
  std::mt19937_64 random(test_support::Seed());
  const int iterations = test_support::Iterations(150);
  for (const CodedPicture& p : OnePerType(SplitCodedPictures(stream))) {
    const std::vector<uint8_t> clean(stream.begin() + p.begin, stream.begin() + p.end);
    int errors = 0;
    for (int i = 0; i < iterations; ++i) {
      std::vector<uint8_t> bytes = clean;
      for (int flips = 1 + static_cast<int>(random() % 8); flips > 0; --flips)
        bytes[random() % bytes.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
      const Walk w = WalkBytes(p.params, bytes);
      ExpectSane(w, bytes.size());
      errors += w.result.errors;
      if (HasFailure()) {
        ADD_FAILURE() << "seed " << test_support::Seed() << " iteration " << i;
        return;
      }
    }
    EXPECT_GT(errors, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Mpeg2WalkerBadInput,
                         ::testing::Values("ves_mpeg2_interlaced.m2v", "ves_mpeg2_422.m2v", "ves_mpeg1.m1v"),
                         [](const auto& info) { return test_support::FixtureTestName(info.param); });

TEST(Mpeg2WalkerBadInput, SliceCutMidMacroblockKeepsTheMacroblocksBeforeIt) {
  const std::vector<uint8_t> stream = test_support::ReadTestData("ves_mpeg2.m2v");
  const std::vector<CodedPicture> pictures = SplitCodedPictures(stream);
  ASSERT_FALSE(pictures.empty());
  const CodedPicture& p = pictures[0];
  const std::vector<SliceSpan> slices = SlicesOf(stream, p);
  ASSERT_GE(slices.size(), 2u);
  const Walk whole = WalkBytes(p.params, {stream.begin() + p.begin, stream.begin() + p.end});
  ASSERT_EQ(whole.result.errors, 0);
  // The second slice, cut in the middle of its bytes, is the last one left.
  const size_t cut = (slices[1].begin + slices[1].end) / 2;
  const Walk w = WalkBytes(p.params, {stream.begin() + p.begin, stream.begin() + cut});
  EXPECT_EQ(w.result.errors, 1);
  EXPECT_EQ(w.result.slices, 2);
  const int width = p.params.width_mbs;
  int read = 0;
  for (int c = 0; c < width; ++c) {
    const Mpeg2MbInfo& mb = w.mbs[width + c];
    const Mpeg2MbInfo& full = whole.mbs[width + c];
    if (mb.size_bits == 0) {
      EXPECT_EQ(mb.modes, 0) << "column " << c;
      continue;
    }
    ++read;
    EXPECT_EQ(read, c + 1) << "a macroblock read after one that was not";
    EXPECT_EQ(mb.size_bits, full.size_bits);
    EXPECT_EQ(mb.modes, full.modes);
  }
  EXPECT_GT(read, 0);
  EXPECT_LT(read, width);
  // The first row stays whole, the rows below are untouched.
  for (int c = 0; c < width; ++c) EXPECT_EQ(w.mbs[c].size_bits, whole.mbs[c].size_bits);
  for (size_t i = 2 * width; i < w.mbs.size(); ++i) EXPECT_EQ(w.mbs[i].size_bits, 0);
}

TEST(Mpeg2WalkerBadInput, HeadersAllowingNoWalkCountEverySliceAsAnError) {
  const std::vector<uint8_t> stream = test_support::ReadTestData("ves_mpeg2.m2v");
  const CodedPicture p = SplitCodedPictures(stream).at(0);
  const std::vector<uint8_t> bytes(stream.begin() + p.begin, stream.begin() + p.end);
  const int slices = static_cast<int>(SlicesOf(stream, p).size());

  ostrevin::Mpeg2WalkParams reservedChroma = p.params;
  reservedChroma.chroma_format = 0;
  const Walk none = WalkBytes(reservedChroma, bytes);
  EXPECT_EQ(none.result.errors, slices);
  for (const Mpeg2MbInfo& mb : none.mbs) {
    EXPECT_EQ(mb.modes, 0);
    EXPECT_EQ(mb.size_bits, 0);
    EXPECT_EQ(mb.slice_number, 0);
  }

  ostrevin::Mpeg2WalkParams noType = p.params;
  noType.picture_coding_type = 0;
  EXPECT_EQ(WalkBytes(noType, bytes).result.errors, slices);

  // Rows past the picture's height: the slices below the first row of a
  // one-row picture are errors, the first row is read.
  ostrevin::Mpeg2WalkParams oneRow = p.params;
  oneRow.height_mbs = 1;
  const Walk w = WalkBytes(oneRow, bytes);
  EXPECT_EQ(w.result.errors, slices - 1);
  EXPECT_EQ(w.result.macroblocks, p.params.width_mbs);

  ostrevin::Mpeg2WalkParams empty = p.params;
  empty.width_mbs = 0;
  EXPECT_EQ(ostrevin::WalkMpeg2Picture(empty, bytes.data(), bytes.size(), nullptr).slices, 0);
}

}  // namespace
