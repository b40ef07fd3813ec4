// The CABAC reader's syntax elements against the test writer: every value
// of every element comes back, with the contexts the neighbours select, in
// long runs so that a bin read with the wrong context desynchronises the
// slice; the slice then ends exactly on its stop bit.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "outside/h264walk/h264walk_bits.h"
#include "outside/h264walk/h264walk_cabac.h"
#include "outside/h264walk/tests/cabac_syntax_writer.h"
#include "outside/h264walk/tests/cabac_test_encoder.h"
#include "tests/support/test_seed.h"

namespace h264walk_test {
namespace {

using namespace h264walk;

// A 2x2 picture whose macroblock 3 is read, with 2 left of it (A) and 1
// above it (B); a neighbour is available when its slice is 0.
struct Picture {
  // c points at mbs[3] and at nb, so a Picture must stay where it was built and mbs must not be
  // resized. Tests overwrite macroblocks in place, which keeps the pointers good.
  std::vector<MbState> mbs = std::vector<MbState>(4);
  Neighbours nb;
  MbContext c;

  explicit Picture(SliceKind kind, int chromaArrayType = 1) {
    // Enter asks for slice 0, so -1 makes a neighbour unavailable until a test assigns it a state
    // from Kind, which sets slice 0.
    for (auto& m : mbs) m.slice = -1;
    mbs[3].slice = 0;
    c.slice = kind;
    c.chroma_array_type = chromaArrayType;
    c.cur = &mbs[3];
    c.nb = &nb;
  }
  MbState& A() { return mbs[2]; }
  MbState& B() { return mbs[1]; }
  MbState& Cur() { return mbs[3]; }
  // Call after the neighbours are set up.
  const MbContext& Enter() {
    nb.Bind(mbs.data(), 2, false, 8, 8);
    nb.Enter(3, 0);
    return c;
  }
};

bool IsIntraSlice(SliceKind k) { return k == SliceKind::kI || k == SliceKind::kSI; }

// Writes a slice with write, reads it back with read and checks that the
// reader ends exactly at end_of_slice_flag without an error.
void RoundTrip(SliceKind kind, int cabacInitIdc, int qp, const std::function<void(CabacSyntaxWriter&, CabacTestEncoder&)>& write,
               const std::function<void(CabacReader&)>& read) {
  // The encoder and the reader must get the same slice kind, cabac_init_idc and QP: these choose
  // the starting context states, and one differing state is enough to make the bins drift apart.
  CabacTestEncoder enc(IsIntraSlice(kind), cabacInitIdc, qp);
  CabacSyntaxWriter w(enc);
  write(w, enc);
  const std::vector<uint8_t> data = enc.Finish();
  SliceBits bits(data.data(), data.size());
  CabacReader reader(bits, qp, cabacInitIdc, kind);
  read(reader);
  // MoreData has to come before the last Failed check, since it reads end_of_slice_flag and an
  // error at the slice's end can only show after that. An ASSERT inside read leaves only that
  // lambda, so these two checks still run after a mismatch.
  EXPECT_FALSE(reader.MoreData());
  EXPECT_FALSE(reader.Failed());
}

// A neighbour or current macroblock of the given kind, available because its slice is 0. The intra
// flag is derived from the kind just as the slice walk derives it, so the two cannot disagree.
MbState Kind(MbKind kind) {
  MbState m;
  m.slice = 0;
  m.kind = kind;
  m.intra = kind == MbKind::kINxN || kind == MbKind::kI16x16 || kind == MbKind::kIPcm || kind == MbKind::kSI;
  return m;
}

// ---- mb_type ----

struct MbTypeCase {
  const char* name;
  SliceKind kind;
  int values;  // 0..values-1
  int pcm;     // the I_PCM value
  int idc;
};

class CabacMbType : public ::testing::TestWithParam<MbTypeCase> {};

TEST_P(CabacMbType, EveryValueComesBackWithoutNeighbours) {
  const MbTypeCase& tc = GetParam();
  std::mt19937_64 rng(test_support::Seed());
  // Four rounds of the legal values: for P that is 4 * (31 - 1) = 120 elements, as value 4 is left
  // out. Shuffling makes the values meet the contexts in varied states of adaptation.
  std::vector<int> values;
  for (int round = 0; round < 4; ++round)
    for (int v = 0; v < tc.values; ++v)
      if (!(tc.kind == SliceKind::kP || tc.kind == SliceKind::kSP) || v != 4) values.push_back(v);  // no P_8x8ref0
  std::shuffle(values.begin(), values.end(), rng);
  // One 4:2:0 macroblock at 8 bits: 256 luma samples and 2 * 64 chroma samples.
  const std::vector<uint8_t> samples(384, 0x5A);
  Picture p(tc.kind);
  const MbContext& c = p.Enter();
  RoundTrip(
      tc.kind, tc.idc, 28,
      [&](CabacSyntaxWriter& w, CabacTestEncoder& enc) {
        // The context increments are 0 throughout because both neighbours are unavailable.
        for (int v : values) {
          switch (tc.kind) {
            case SliceKind::kI: w.MbTypeI(v, 0); break;
            case SliceKind::kSI: w.MbTypeSI(v, 0, 0); break;
            case SliceKind::kB: w.MbTypeB(v, 0); break;
            default: w.MbTypeP(v); break;
          }
          // The samples must follow the I_PCM type directly: the arithmetic coder ends before them
          // and starts afresh after them, which the shuffled order tests in mid-slice.
          if (v == tc.pcm) enc.Pcm(samples);
        }
      },
      [&](CabacReader& r) {
        for (size_t i = 0; i < values.size(); ++i) {
          ASSERT_EQ(r.MbType(c), static_cast<uint32_t>(values[i])) << "element " << i;
          // The reader has to take the same 384 samples of 8 bits, or the next mb_type would be
          // decoded out of sample data.
          if (values[i] == tc.pcm) r.Pcm(384, 8);
        }
      });
}

// The intra types follow the slice type's own ones, so the counts are 26 for I, 1 + 26 for SI, 5 +
// 26 for P and 23 + 26 for B, and I_PCM is the last value of each.
INSTANTIATE_TEST_SUITE_P(Kinds, CabacMbType,
                         ::testing::Values(MbTypeCase{"I", SliceKind::kI, 26, 25, 0},
                                           MbTypeCase{"SI", SliceKind::kSI, 27, 26, 0},
                                           MbTypeCase{"PIdc0", SliceKind::kP, 31, 30, 0},
                                           MbTypeCase{"SPIdc2", SliceKind::kSP, 31, 30, 2},
                                           MbTypeCase{"BIdc1", SliceKind::kB, 49, 48, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Bin 0's context counts the neighbours that are available and not of the
// slice type's "first" kind (I_NxN, SI, B_Skip / B_Direct_16x16).
TEST(CabacMbType, FirstBinContextCountsTheNeighbours) {
  // inc is the expected sum of the two neighbours' conditions, 0 to 2. The kind given for an
  // unavailable neighbour is not used.
  struct Case {
    SliceKind kind;
    bool aAvailable;
    MbKind a;
    bool bAvailable;
    MbKind b;
    int inc;
  };
  const Case cases[] = {
      {SliceKind::kI, true, MbKind::kINxN, true, MbKind::kINxN, 0},
      {SliceKind::kI, true, MbKind::kI16x16, true, MbKind::kINxN, 1},
      {SliceKind::kI, true, MbKind::kIPcm, true, MbKind::kI16x16, 2},
      {SliceKind::kI, false, MbKind::kI16x16, true, MbKind::kI16x16, 1},
      {SliceKind::kB, true, MbKind::kSkip, true, MbKind::kDirect16x16, 0},
      {SliceKind::kB, true, MbKind::kInter, true, MbKind::kSkip, 1},
      {SliceKind::kB, true, MbKind::kINxN, true, MbKind::kInter, 2},
      {SliceKind::kB, false, MbKind::kInter, false, MbKind::kInter, 0},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(testing::Message() << "A " << int(tc.a) << " B " << int(tc.b) << " inc " << tc.inc);
    Picture p(tc.kind);
    // A neighbour that is not assigned here keeps slice -1 and so counts as unavailable.
    if (tc.aAvailable) p.A() = Kind(tc.a);
    if (tc.bAvailable) p.B() = Kind(tc.b);
    const MbContext& c = p.Enter();
    const int n = tc.kind == SliceKind::kI ? 25 : 23;
    RoundTrip(
        tc.kind, 0, 33,
        [&](CabacSyntaxWriter& w, CabacTestEncoder&) {
          // Sixty elements bring each value at least twice, and the neighbours never change, so
          // the same increment holds for the whole run.
          for (int i = 0; i < 60; ++i) {
            if (tc.kind == SliceKind::kI) w.MbTypeI(i % n, tc.inc);
            else w.MbTypeB(i % n, tc.inc);
          }
        },
        [&](CabacReader& r) {
          for (int i = 0; i < 60; ++i) ASSERT_EQ(r.MbType(c), static_cast<uint32_t>(i % n)) << i;
        });
  }
}

// P has 4 sub-macroblock types and B has 13. Stepping by 7, which shares no factor with either,
// visits each value once per n steps, for P in the order 0, 3, 2, 1, so that five passes cover
// each value five times.
TEST(CabacSubMbType, EveryValueOfPAndBComesBack) {
  for (SliceKind kind : {SliceKind::kP, SliceKind::kB}) {
    const int n = kind == SliceKind::kP ? 4 : 13;
    Picture p(kind);
    const MbContext& c = p.Enter();
    RoundTrip(
        kind, 0, 26,
        [&](CabacSyntaxWriter& w, CabacTestEncoder&) {
          for (int i = 0; i < 5 * n; ++i) {
            if (kind == SliceKind::kP) w.SubMbTypeP((i * 7) % n);
            else w.SubMbTypeB((i * 7) % n);
          }
        },
        [&](CabacReader& r) {
          for (int i = 0; i < 5 * n; ++i) ASSERT_EQ(r.SubMbType(c), static_cast<uint32_t>((i * 7) % n)) << i;
        });
  }
}

// ---- ref_idx and mvd ----

// ref_idx's first bin counts the neighbouring partitions that use the list
// with an index above 0; intra, skipped, direct and other-list partitions
// do not count.
TEST(CabacRefIdx, ValuesComeBackWithTheNeighbourContexts) {
  // setup puts the neighbours in place, and inc is A's condition plus twice B's, so B alone gives
  // 2 and both give 3.
  struct Case {
    const char* what;
    std::function<void(MbState& a, MbState& b)> setup;
    int inc;
  };
  // Sets list 0 in all four 8x8 blocks, so it does not matter which of them borders the current
  // macroblock.
  auto inter = [](MbState& m, int ref) {
    m = Kind(MbKind::kInter);
    for (int i = 0; i < 4; ++i) m.ref_idx[0][i] = static_cast<int8_t>(ref);
  };
  const Case cases[] = {
      {"unavailable", [](MbState&, MbState&) {}, 0},
      {"both ref 0", [&](MbState& a, MbState& b) { inter(a, 0), inter(b, 0); }, 0},
      {"A ref 1", [&](MbState& a, MbState& b) { inter(a, 1), inter(b, 0); }, 1},
      {"B ref 3", [&](MbState& a, MbState& b) { inter(a, 0), inter(b, 3); }, 2},
      {"both ref 2", [&](MbState& a, MbState& b) { inter(a, 2), inter(b, 2); }, 3},
      {"A intra, B skip", [&](MbState& a, MbState& b) { a = Kind(MbKind::kI16x16), b = Kind(MbKind::kSkip); }, 0},
      {"A direct, B other list",
       [&](MbState& a, MbState& b) {
         // A's index 2 would count by itself; marking all four blocks direct must cancel it. B is
         // given list 1 only, which must not count for list 0.
         inter(a, 2), a.direct8x8 = 0xF;
         inter(b, 0);
         for (int i = 0; i < 4; ++i) b.ref_idx[0][i] = -1, b.ref_idx[1][i] = 2;
       },
       0},
  };
  // Indices 0 to 5 are written in turn, so the unary code is tried at lengths from one bin to six.
  const int maxIdx = 5;
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.what);
    Picture p(SliceKind::kB);
    tc.setup(p.A(), p.B());
    if (p.A().slice != 0) p.A().slice = -1;
    if (p.B().slice != 0) p.B().slice = -1;
    // The current macroblock is overwritten in place, so the pointer to it in the context stays
    // valid; Enter comes after all states are set.
    MbState& cur = p.Cur();
    cur = Kind(MbKind::kInter);
    const MbContext& c = p.Enter();
    RoundTrip(
        SliceKind::kB, 1, 30,
        [&](CabacSyntaxWriter& w, CabacTestEncoder&) {
          for (int i = 0; i < 40; ++i) w.RefIdx(i % (maxIdx + 1), tc.inc);
        },
        [&](CabacReader& r) {
          // Block 0's neighbours are outside the macroblock.
          for (int i = 0; i < 40; ++i) ASSERT_EQ(r.RefIdx(c, 0, 0, maxIdx), static_cast<uint32_t>(i % (maxIdx + 1)));
        });
  }
}

// Index 4 is written where 3 is the largest allowed. The reader must report the error and return
// 0, so the caller is not handed an index outside its list.
TEST(CabacRefIdx, AnIndexAboveTheLargestIsAnError) {
  Picture p(SliceKind::kP);
  p.Cur() = Kind(MbKind::kInter);
  const MbContext& c = p.Enter();
  CabacTestEncoder enc(false, 0, 26);
  CabacSyntaxWriter w(enc);
  w.RefIdx(4, 0);
  const std::vector<uint8_t> data = enc.Finish();
  SliceBits bits(data.data(), data.size());
  CabacReader r(bits, 26, 0, SliceKind::kP);
  EXPECT_EQ(r.RefIdx(c, 0, 0, 3), 0u);
  EXPECT_TRUE(r.Failed());
}

// mvd: the prefix's first context from the sum of the neighbours' |mvd|
// (below 3, up to 32, above), the Exp-Golomb suffix from 9 on, the sign.
TEST(CabacMvd, ValuesComeBackWithTheNeighbourSumContexts) {
  // The prefix holds up to nine ones, so 8 is the last magnitude without a suffix and 9 the first
  // with one. The suffix starts at order 3: 10 leaves 1, which fits the first group of eight,
  // while 17 leaves 8 and is the first to need the next order.
  const int values[] = {0, 1, -1, 2, -3, 8, -8, 9, -9, 10, 17, -100, 1000, -8191, 32767};
  struct Case {
    int a, b, inc;
  };
  // The sums sit on both sides of the limits: 2 gives 0, 3 and 32 give 1, 33 gives 2. The last
  // pair adds up to 510, which must not wrap although each stored magnitude fits a byte.
  const Case cases[] = {{0, 0, 0}, {1, 1, 0}, {2, 1, 1}, {16, 16, 1}, {20, 13, 2}, {255, 255, 2}};
  for (int comp = 0; comp < 2; ++comp) {
    for (const Case& tc : cases) {
      SCOPED_TRACE(testing::Message() << "comp " << comp << " sum " << tc.a + tc.b);
      Picture p(SliceKind::kP);
      p.A() = Kind(MbKind::kInter);
      p.B() = Kind(MbKind::kInter);
      // All 16 blocks get the same magnitude, so the sum does not depend on which block borders
      // block 0. Only the tested component is set, which would expose a reader that looks at the
      // other one.
      for (int blk = 0; blk < 16; ++blk) {
        p.A().abs_mvd[0][blk][comp] = static_cast<uint8_t>(tc.a);
        p.B().abs_mvd[0][blk][comp] = static_cast<uint8_t>(tc.b);
      }
      p.Cur() = Kind(MbKind::kInter);
      const MbContext& c = p.Enter();
      RoundTrip(
          SliceKind::kP, 2, 24,
          [&](CabacSyntaxWriter& w, CabacTestEncoder&) {
            // Three rounds let the values meet contexts that have already adapted. Positive and
            // negative values both occur, so the sign bin is covered too.
            for (int round = 0; round < 3; ++round)
              for (int v : values) w.Mvd(v, comp, tc.inc);
          },
          [&](CabacReader& r) {
            for (int round = 0; round < 3; ++round)
              for (int v : values) ASSERT_EQ(r.Mvd(c, 0, comp, 0), v);
          });
    }
  }
}

// An mvd whose Exp-Golomb suffix has a prefix longer than any value allows
// (22 ones after the nine prefix bins take the order past 24) is an error,
// for either component, though a whole code and more data follow.
TEST(CabacMvd, AnOverlongExpGolombSuffixIsAnError) {
  for (int comp = 0; comp < 2; ++comp) {
    SCOPED_TRACE(testing::Message() << "comp " << comp);
    Picture p(SliceKind::kP);
    p.Cur() = Kind(MbKind::kInter);
    const MbContext& c = p.Enter();
    // The first context of the horizontal component and of the vertical one. The stream is built
    // bin by bin because a well-formed mvd never has such a suffix.
    const int base = comp == 0 ? 40 : 47;
    // The contexts of the nine prefix bins: the first takes 0 because no neighbour is available,
    // the next ones 3, 4 and 5, and the rest share 6. All nine are 1, which announces the suffix.
    const int prefixInc[9] = {0, 3, 4, 5, 6, 6, 6, 6, 6};
    CabacTestEncoder enc(false, 0, 26);
    for (int inc : prefixInc) enc.Decision(base + inc, 1);
    // Each 1 raises the order by one from 3, so 22 of them reach 3 + 22 = 25, one past the limit
    // of 24.
    for (int i = 0; i < 22; ++i) enc.Bypass(1);
    for (int i = 0; i < 1 + 25 + 1; ++i) enc.Bypass(0);  // the prefix's end, the suffix, the sign
    // These bins keep the slice going well past the bad code, so the error cannot come from
    // running out of data.
    for (int i = 0; i < 200; ++i) enc.Decision(base, i & 1);
    const std::vector<uint8_t> data = enc.Finish();
    SliceBits bits(data.data(), data.size());
    CabacReader r(bits, 26, 0, SliceKind::kP);
    // Checked before the read too, so that the failure is known to come from Mvd and not from
    // starting the reader. The value it returns is not tested.
    EXPECT_FALSE(r.Failed());
    r.Mvd(c, 0, comp, 0);
    EXPECT_TRUE(r.Failed());
  }
}

// In MBAFF a neighbour coded the other way (field / frame) counts with its
// vertical |mvd| doubled (field neighbour of a frame macroblock) or halved,
// and a field neighbour of a frame macroblock counts for ref_idx only above 1.
TEST(CabacMbaff, NeighboursOfTheOtherCodingScaleRefIdxAndVerticalMvd) {
  struct Case {
    const char* what;
    bool curField, leftField;
    int leftRef, leftAbsMvd;
    int refInc, mvdIncX, mvdIncY;
  };
  // The pair above is missing, so the left one alone makes the sum. In the first row |mvd| 2 gives
  // 2 across (increment 0) but 2 * 2 = 4 down (increment 1); in the third, 5 across gives 1 and 5
  // halved to 2 gives 0.
  const Case cases[] = {
      {"frame next to field, ref 1", false, true, 1, 2, 0, 0, 1},
      {"frame next to field, ref 2", false, true, 2, 2, 1, 0, 1},
      {"field next to frame, ref 1", true, false, 1, 5, 1, 1, 0},
      {"frame next to frame, ref 1", false, false, 1, 2, 1, 0, 0},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.what);
    // Two pairs side by side: the left one (addresses 0, 1) and the current
    // top macroblock (address 2).
    std::vector<MbState> mbs(4);
    // Both macroblocks of the left pair are alike, so the expected increments do not depend on
    // which one the neighbour derivation picks.
    for (int a = 0; a < 2; ++a) {
      mbs[a] = Kind(MbKind::kInter);
      mbs[a].field = tc.leftField;
      for (int i = 0; i < 4; ++i) mbs[a].ref_idx[0][i] = static_cast<int8_t>(tc.leftRef);
      for (auto& blk : mbs[a].abs_mvd[0]) blk[0] = blk[1] = static_cast<uint8_t>(tc.leftAbsMvd);
    }
    mbs[2] = Kind(MbKind::kInter);
    // A pair shares one field flag, so the bottom macroblock gets it as well. It must be set
    // before Enter, because the flag affects which neighbours are chosen.
    mbs[2].field = mbs[3].field = tc.curField;
    Neighbours nb;
    nb.Bind(mbs.data(), 2, true, 8, 8);
    nb.Enter(2, 0);
    MbContext c;
    c.slice = SliceKind::kP;
    c.mbaff = true;
    c.cur = &mbs[2];
    c.nb = &nb;
    RoundTrip(
        SliceKind::kP, 0, 27,
        [&](CabacSyntaxWriter& w, CabacTestEncoder&) {
          // The three elements alternate, so an index or a vector component read with a wrong
          // context soon upsets the others as well.
          for (int i = 0; i < 30; ++i) {
            w.RefIdx(i % 3, tc.refInc);
            w.Mvd(i - 15, 0, tc.mvdIncX);
            w.Mvd(15 - i, 1, tc.mvdIncY);
          }
        },
        [&](CabacReader& r) {
          for (int i = 0; i < 30; ++i) {
            ASSERT_EQ(r.RefIdx(c, 0, 0, 2), static_cast<uint32_t>(i % 3));
            ASSERT_EQ(r.Mvd(c, 0, 0, 0), i - 15);
            ASSERT_EQ(r.Mvd(c, 0, 1, 0), 15 - i);
          }
        });
  }
}

// ---- macroblock-level elements ----

TEST(CabacMbQpDelta, EveryLegalValueComesBackAndTheContextFollowsThePreviousMacroblock) {
  // The previous macroblock in decoding order decides the first bin's context: it counts when it
  // carried a nonzero delta. I16x16 codes a delta even with cbp 0, which is why the third row
  // expects 1.
  struct Case {
    const char* what;
    MbKind kind;
    int cbp, qpDelta, inc;
  };
  const Case cases[] = {{"no previous", MbKind::kSkip, 0, 0, 0},
                        {"previous coded with a delta", MbKind::kInter, 1, 3, 1},
                        {"previous I16x16 without cbp", MbKind::kI16x16, 0, -2, 1},
                        {"previous without delta", MbKind::kInter, 15, 0, 0},
                        {"previous skipped", MbKind::kSkip, 0, 0, 0}};
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.what);
    Picture p(SliceKind::kP);
    MbState prev = Kind(tc.kind);
    prev.cbp = static_cast<uint8_t>(tc.cbp);
    prev.mb_qp_delta = static_cast<int8_t>(tc.qpDelta);
    // prev lives until the end of this loop pass, so the pointer is valid for the whole round
    // trip. Null stands for the first macroblock of a slice.
    p.c.prev = std::string(tc.what) == "no previous" ? nullptr : &prev;
    const MbContext& c = p.Enter();
    RoundTrip(
        SliceKind::kP, 0, 26,
        [&](CabacSyntaxWriter& w, CabacTestEncoder&) {
          // From -26 to 25 is the legal range at 8 bits. The context's prev is not moved on
          // between the elements, so each of them uses the same first increment.
          for (int v = -26; v <= 25; ++v) w.MbQpDelta(v, tc.inc);
        },
        [&](CabacReader& r) {
          for (int v = -26; v <= 25; ++v) ASSERT_EQ(r.MbQpDelta(c), v);
        });
  }
}

TEST(CabacMbQpDelta, AnEndlessUnaryCodeIsAnError) {
  Picture p(SliceKind::kI);
  const MbContext& c = p.Enter();
  CabacTestEncoder enc(true, 0, 26);
  // The first bin uses context 60, the second 62 and all later ones 63. The longest legal code,
  // for -26, has 52 ones, so 300 must be stopped as an error with 0 returned, and not followed to
  // its end.
  for (int i = 0; i < 300; ++i) enc.Decision(i == 0 ? 60 : i == 1 ? 62 : 63, 1);
  const std::vector<uint8_t> data = enc.Finish();
  SliceBits bits(data.data(), data.size());
  CabacReader r(bits, 26, 0, SliceKind::kI);
  EXPECT_EQ(r.MbQpDelta(c), 0);
  EXPECT_TRUE(r.Failed());
}

TEST(CabacIntraModes, PredictionModesAndChromaModesComeBack) {
  struct Case {
    bool aIntra;
    int aMode;
    bool bIntra;
    int bMode;
    int inc;
  };
  // Chroma: neighbours count when intra (not I_PCM) with a mode other than DC (0).
  const Case cases[] = {{true, 0, true, 0, 0}, {true, 1, true, 0, 1}, {false, 3, true, 2, 1}, {true, 3, true, 1, 2}};
  // In the third case A has mode 3 but is inter, so only B counts and the increment is 1.
  for (const Case& tc : cases) {
    Picture p(SliceKind::kI);
    p.A() = Kind(tc.aIntra ? MbKind::kI16x16 : MbKind::kInter);
    p.A().intra_chroma_pred_mode = static_cast<uint8_t>(tc.aMode);
    p.B() = Kind(tc.bIntra ? MbKind::kINxN : MbKind::kInter);
    p.B().intra_chroma_pred_mode = static_cast<uint8_t>(tc.bMode);
    const MbContext& c = p.Enter();
    RoundTrip(
        SliceKind::kI, 0, 30,
        [&](CabacSyntaxWriter& w, CabacTestEncoder& enc) {
          for (int i = 0; i < 32; ++i) {
            // The flag is 1 on multiples of 3, and only a 0 is followed by rem_intra_pred_mode.
            // The reader below has to repeat the same condition, or the two sides would disagree
            // on which elements are present.
            enc.Decision(68, i % 3 == 0);
            if (i % 3) w.RemIntraPredMode(i % 8);
            w.IntraChromaPredMode(i % 4, tc.inc);
          }
        },
        [&](CabacReader& r) {
          for (int i = 0; i < 32; ++i) {
            ASSERT_EQ(r.PrevIntraPredModeFlag(), i % 3 == 0);
            if (i % 3) {
              ASSERT_EQ(r.RemIntraPredMode(), static_cast<uint32_t>(i % 8));
            }
            ASSERT_EQ(r.IntraChromaPredMode(c), static_cast<uint32_t>(i % 4));
          }
        });
  }
}

TEST(CabacFlags, SkipAndTransformFlagsFollowTheirNeighbours) {
  // mb_skip_flag counts non-skipped neighbours; transform_size_8x8_flag
  // counts neighbours with the 8x8 transform.
  for (int aSkip = 0; aSkip < 2; ++aSkip) {
    // A always has the 8x8 transform set and B is always skipped, so A alone moves the skip
    // increment and B alone moves the transform one.
    for (int b8x8 = 0; b8x8 < 2; ++b8x8) {
      Picture p(SliceKind::kB);
      p.A() = Kind(aSkip ? MbKind::kSkip : MbKind::kInter);
      p.A().transform8x8 = true;
      p.B() = Kind(MbKind::kSkip);
      p.B().transform8x8 = b8x8;
      const MbContext& c = p.Enter();
      // A not skipped gives 1, and the skipped B adds nothing. The transform increment runs from 1
      // to 2, so a reader that ignored B would fail in half of the cases.
      const int skipInc = !aSkip;
      const int t8Inc = 1 + b8x8;
      RoundTrip(
          SliceKind::kB, 0, 26,
          [&](CabacSyntaxWriter&, CabacTestEncoder& enc) {
            for (int i = 0; i < 40; ++i) {
              // The two flags follow patterns of period 3 and 5, so all four combinations of them
              // occur.
              enc.Decision(24 + skipInc, i % 3 == 1);
              enc.Decision(399 + t8Inc, i % 5 < 2);
            }
          },
          [&](CabacReader& r) {
            for (int i = 0; i < 40; ++i) {
              ASSERT_EQ(r.MbSkipFlag(c), i % 3 == 1);
              ASSERT_EQ(r.TransformSize8x8Flag(c), i % 5 < 2);
            }
          });
    }
  }
}

// coded_block_pattern: every value; a luma bin counts the neighbouring 8x8
// blocks without coded luma (inside the macroblock: the bins already read),
// the chroma bins the neighbours with chroma coded.
TEST(CabacCodedBlockPattern, EveryValueComesBackWithItsBinContexts) {
  struct Case {
    const char* what;
    bool available;
    MbKind kind;
    int cbp;
  };
  // 0x2A means luma blocks 1 and 3 coded, 0 and 2 not, and chroma value 2. The first luma bin then
  // gets 0 from A's block 1 and 2 from B's block 2.
  const Case cases[] = {{"no neighbours", false, MbKind::kInter, 0},
                        {"skipped neighbours", true, MbKind::kSkip, 0},
                        {"coded neighbours", true, MbKind::kInter, 0x2A},
                        {"I_PCM neighbours", true, MbKind::kIPcm, 0}};
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.what);
    Picture p(SliceKind::kP);
    if (tc.available) {
      p.A() = Kind(tc.kind);
      p.A().cbp = static_cast<uint8_t>(tc.cbp);
      p.B() = Kind(tc.kind);
      p.B().cbp = static_cast<uint8_t>(tc.cbp);
    }
    const MbContext& c = p.Enter();
    // The neighbouring 8x8 blocks' "no coded luma": A's blocks 1 and 3, B's 2 and 3.
    auto outside = [&](int b8N) {
      // A missing neighbour and I_PCM both count as coded here, the latter although its stored cbp
      // is 0; a skipped one counts as not coded.
      if (!tc.available || tc.kind == MbKind::kIPcm) return 0;
      if (tc.kind == MbKind::kSkip) return 1;
      return ((tc.cbp >> b8N) & 1) ? 0 : 1;
    };
    auto chromaCond = [&](int bin) {
      if (!tc.available) return 0;
      // I_PCM counts as having chroma for both bins, while a missing neighbour does not count at
      // all, unlike in luma where the two agree.
      if (tc.kind == MbKind::kIPcm) return 1;
      if (tc.kind == MbKind::kSkip) return 0;
      return int(bin == 0 ? (tc.cbp >> 4) != 0 : (tc.cbp >> 4) == 2);
    };
    RoundTrip(
        SliceKind::kP, 0, 26,
        [&](CabacSyntaxWriter& w, CabacTestEncoder&) {
          for (int v = 0; v < 48; ++v) {
            const int luma = v & 15;
            // Each entry is the left condition plus twice the upper one. Bin 1 has block 0 on its
            // left and B's block 3 above, bin 2 has A's block 3 and block 0, and bin 3 lies wholly
            // inside, next to blocks 2 and 1.
            const int incs[4] = {outside(1) + 2 * outside(2), !(luma & 1) + 2 * outside(3),
                                 outside(3) + 2 * !(luma & 1), !((luma >> 2) & 1) + 2 * !((luma >> 1) & 1)};
            // A and B are alike here, so 1 + 2 = 3 when the condition holds.
            const int chromaIncs[2] = {chromaCond(0) * 3, chromaCond(1) * 3};
            w.CodedBlockPattern(v, incs, chromaIncs);
          }
        },
        [&](CabacReader& r) {
          for (int v = 0; v < 48; ++v) ASSERT_EQ(r.CodedBlockPattern(c), static_cast<uint32_t>(v));
        });
  }
}

// The same with A and B of their own kinds and patterns, drawn at random:
// each luma bin must look at A's right column and B's bottom row.
TEST(CabacCodedBlockPattern, NeighboursOfTheirOwnKindsAndPatterns) {
  std::mt19937_64 rng(test_support::Seed());
  const MbKind kinds[] = {MbKind::kSkip, MbKind::kInter, MbKind::kIPcm, MbKind::kI16x16};
  for (int round = 0; round < 64; ++round) {
    Picture p(SliceKind::kP);
    // Per neighbour (A, B): missing, or a kind with a pattern.
    bool available[2];
    MbKind kind[2];
    int cbp[2];
    for (int n = 0; n < 2; ++n) {
      // One neighbour in four is missing on average. Its kind and pattern are drawn all the same
      // and shown in the trace, but the state is left untouched.
      available[n] = rng() % 4 != 0;
      kind[n] = kinds[rng() % 4];
      // Skipped and I_PCM neighbours get a random pattern too, so the reader must go by their kind
      // and not by the stored cbp.
      cbp[n] = static_cast<int>(rng() % 48);
      if (!available[n]) continue;
      MbState& m = n == 0 ? p.A() : p.B();
      m = Kind(kind[n]);
      m.cbp = static_cast<uint8_t>(cbp[n]);
    }
    const MbContext& c = p.Enter();
    SCOPED_TRACE(testing::Message() << "round " << round << " A " << available[0] << "/" << int(kind[0]) << "/"
                                    << cbp[0] << " B " << available[1] << "/" << int(kind[1]) << "/" << cbp[1]);
    // "No coded luma" of 8x8 block b8N of neighbour n.
    auto outside = [&](int n, int b8N) {
      if (!available[n] || kind[n] == MbKind::kIPcm) return 0;
      if (kind[n] == MbKind::kSkip) return 1;
      return ((cbp[n] >> b8N) & 1) ? 0 : 1;
    };
    auto chromaCond = [&](int n, int bin) {
      if (!available[n]) return 0;
      if (kind[n] == MbKind::kIPcm) return 1;
      if (kind[n] == MbKind::kSkip) return 0;
      return int(bin == 0 ? (cbp[n] >> 4) != 0 : (cbp[n] >> 4) == 2);
    };
    std::vector<int> values(48);
    for (int& v : values) v = static_cast<int>(rng() % 48);
    RoundTrip(
        SliceKind::kP, 0, 26,
        [&](CabacSyntaxWriter& w, CabacTestEncoder&) {
          for (int v : values) {
            const int luma = v & 15;
            // With A's pattern 2 (only block 1 coded) and B's 0, the first bin gets 0 + 2 * 1 = 2.
            // Swapping the two neighbours, or reading A's block 0, would give a different
            // increment.
            const int incs[4] = {outside(0, 1) + 2 * outside(1, 2), !(luma & 1) + 2 * outside(1, 3),
                                 outside(0, 3) + 2 * !(luma & 1), !((luma >> 2) & 1) + 2 * !((luma >> 1) & 1)};
            const int chromaIncs[2] = {chromaCond(0, 0) + 2 * chromaCond(1, 0), chromaCond(0, 1) + 2 * chromaCond(1, 1)};
            w.CodedBlockPattern(v, incs, chromaIncs);
          }
        },
        [&](CabacReader& r) {
          for (int v : values) ASSERT_EQ(r.CodedBlockPattern(c), static_cast<uint32_t>(v));
        });
  }
}

// ---- residual blocks ----

struct ResidualCase {
  // start and end bound the coded scan positions, and maxCoeff is the size of the whole block,
  // which also decides whether coded_block_flag is present.
  const char* name;
  BlockCat cat;
  int start, end, maxCoeff;
  int chromaArrayType;
  bool field;
  bool intra;
};

class CabacResidual : public ::testing::TestWithParam<ResidualCase> {};

// Random blocks (empty, sparse, full, with levels past the prefix) come
// back with their number of coefficients; coded_block_flag takes the
// context of a macroblock without neighbours (coded for intra, not for
// inter).
TEST_P(CabacResidual, RandomBlocksComeBackWithTheirCoefficientCount) {
  const ResidualCase& tc = GetParam();
  std::mt19937_64 rng(test_support::Seed());
  std::vector<std::vector<int>> blocks;
  for (int i = 0; i < 300; ++i) {
    std::vector<int> coeffs(static_cast<size_t>(tc.maxCoeff), 0);
    // A density from 0 to 100: 0 leaves the block empty, 100 fills each position from start to
    // end.
    const int density = static_cast<int>(rng() % 101);
    for (int k = tc.start; k <= tc.end; ++k) {
      if (static_cast<int>(rng() % 100) >= density) continue;
      const int kind = static_cast<int>(rng() % 10);
      // Six in ten levels are 1, three are 2 to 13 and one is 15 to 5014. The level is coded minus
      // one with a prefix of at most 14 ones, so 15 is the smallest that needs the Exp-Golomb
      // suffix.
      int v = kind < 6 ? 1 : kind < 9 ? 2 + static_cast<int>(rng() % 12) : 15 + static_cast<int>(rng() % 5000);
      coeffs[static_cast<size_t>(k)] = (rng() & 1) ? v : -v;
    }
    blocks.push_back(coeffs);
  }
  // A block of 64 coefficients carries the flag only in 4:4:4; elsewhere the coded block pattern
  // already says that it is coded.
  const bool cbfCoded = tc.maxCoeff != 64 || tc.chromaArrayType == 3;
  // Without neighbours an intra macroblock takes both conditions as 1, giving 1 + 2 = 3, and an
  // inter one takes 0. The -1 stands for no flag.
  const int cbfInc = !cbfCoded ? -1 : tc.intra ? 3 : 0;
  // 4:2:2 has eight chroma DC coefficients instead of four, and the contexts of their significance
  // bins are scaled by this number.
  const int numC8x8 = tc.chromaArrayType == 2 ? 2 : 1;
  Picture p(tc.intra ? SliceKind::kI : SliceKind::kP, tc.chromaArrayType);
  p.Cur() = Kind(tc.intra ? MbKind::kI16x16 : MbKind::kInter);
  p.Cur().field = tc.field;
  p.Cur().cbp = 0x2F;
  p.Cur().transform8x8 = true;
  const MbContext& c = p.Enter();
  ResidualBlock rb;
  rb.cat = tc.cat;
  // The comparisons depend on the order of BlockCat: the Cb categories must come after the luma
  // and chroma ones, and the Cr categories after those of Cb.
  rb.comp = tc.cat >= BlockCat::kCrDc ? 2 : tc.cat >= BlockCat::kCbDc ? 1 : tc.cat == BlockCat::kChromaDc ? 1 : 0;
  // Block 0 has its neighbours outside the macroblock, so the flag's increment stays the same for
  // all 300 blocks, whatever the earlier ones held.
  rb.blk = 0;
  rb.start = tc.start;
  rb.end = tc.end;
  rb.max_coeff = tc.maxCoeff;
  RoundTrip(
      tc.intra ? SliceKind::kI : SliceKind::kB, 1, 22,
      [&](CabacSyntaxWriter& w, CabacTestEncoder&) {
        for (const auto& b : blocks) {
          // A block the writer cannot code without coded_block_flag gets one coefficient.
          std::vector<int> coeffs = b;
          // Without the flag an empty block cannot be expressed, so the writer puts a single 1 at
          // the last position. The reading side must count the same one, or the two would
          // disagree.
          if (!cbfCoded && std::all_of(coeffs.begin() + tc.start, coeffs.begin() + tc.end + 1, [](int v) { return !v; }))
            coeffs[static_cast<size_t>(tc.end)] = 1;
          w.Residual(coeffs, tc.start, tc.end, static_cast<int>(tc.cat), tc.field, cbfInc, numC8x8);
        }
      },
      [&](CabacReader& r) {
        for (size_t i = 0; i < blocks.size(); ++i) {
          int expected = 0;
          // Only the number of nonzero coefficients is compared. The levels are checked
          // indirectly, as a wrongly read one would put the following blocks out of step.
          for (int k = tc.start; k <= tc.end; ++k) expected += blocks[i][static_cast<size_t>(k)] != 0;
          if (!cbfCoded && expected == 0) expected = 1;
          ASSERT_EQ(r.Residual(c, rb), expected) << "block " << i;
        }
      });
}

// The AC categories have 15 coefficients because the DC one is coded apart. The last case codes
// only positions 3 to 11 of 16, as when a slice limits the scan range.
INSTANTIATE_TEST_SUITE_P(
    Cats, CabacResidual,
    ::testing::Values(ResidualCase{"LumaDcIntra", BlockCat::kLumaDc, 0, 15, 16, 1, false, true},
                      ResidualCase{"LumaAc", BlockCat::kLumaAc, 0, 14, 15, 1, false, true},
                      ResidualCase{"Luma4x4Inter", BlockCat::kLuma4x4, 0, 15, 16, 1, false, false},
                      ResidualCase{"Luma4x4Field", BlockCat::kLuma4x4, 0, 15, 16, 1, true, false},
                      ResidualCase{"ChromaDc420", BlockCat::kChromaDc, 0, 3, 4, 1, false, false},
                      ResidualCase{"ChromaDc422", BlockCat::kChromaDc, 0, 7, 8, 2, false, true},
                      ResidualCase{"ChromaAcField", BlockCat::kChromaAc, 0, 14, 15, 1, true, false},
                      ResidualCase{"Luma8x8Frame", BlockCat::kLuma8x8, 0, 63, 64, 1, false, false},
                      ResidualCase{"Luma8x8Field", BlockCat::kLuma8x8, 0, 63, 64, 1, true, true},
                      ResidualCase{"Luma8x8With444Flag", BlockCat::kLuma8x8, 0, 63, 64, 3, false, true},
                      ResidualCase{"Cb4x4", BlockCat::kCb4x4, 0, 15, 16, 3, false, false},
                      ResidualCase{"CrAcField", BlockCat::kCrAc, 0, 14, 15, 3, true, true},
                      ResidualCase{"Cr8x8Field", BlockCat::kCr8x8, 0, 63, 64, 3, true, false},
                      ResidualCase{"Luma4x4StartAndEnd", BlockCat::kLuma4x4, 3, 11, 16, 1, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the slice's end ----

// end_of_slice_flag must land on the rbsp_stop_one_bit in the slice's last
// byte with data: cabac_zero_words may follow, and (as x264 writes them)
// bits after the stop bit inside that byte, but no later data;
// cabac_alignment_one_bits must be ones.
TEST(CabacSliceEnd, OnlyZeroBytesMayFollowTheStopBit) {
  struct Case {
    const char* what;
    uint8_t header;  // three slice header bits, then the alignment bits
    uint8_t alignment;
    std::vector<uint8_t> tail;
    bool failed;
    bool setLastBit = false;
  };
  // The alignment value 0x1B is 11011, so its third bit is the zero that must be refused. In the
  // third case the 0x01 byte holds the last 1 bit of the data, which is then no longer the stop
  // bit.
  const Case cases[] = {{"clean", 0x5, 0x1F, {}, false},
                        {"cabac_zero_words", 0x5, 0x1F, {0, 0, 0, 0}, false},
                        {"a bit after the stop bit", 0x5, 0x1F, {0, 0x01}, true},
                        {"a zero alignment bit", 0x5, 0x1B, {}, true},
                        {"coder bits after the stop bit in its byte", 0x5, 0x1F, {}, false, true}};
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.what);
    CabacTestEncoder enc(true, 0, 26);
    for (int i = 0; i < 50; ++i) enc.Decision(68, i % 3 == 0);
    // The header bits 101 and five alignment bits make one byte, 0xBF in the clean case, so the
    // coded data starts on a byte boundary.
    std::vector<uint8_t> data = {static_cast<uint8_t>(tc.header << 5 | tc.alignment)};
    std::vector<uint8_t> slice = enc.Finish();
    // Changes only the byte that holds the stop bit, so no later byte carries data and the slice
    // must still be accepted.
    if (tc.setLastBit) slice.back() |= 0x01;
    data.insert(data.end(), slice.begin(), slice.end());
    data.insert(data.end(), tc.tail.begin(), tc.tail.end());
    SliceBits bits(data.data(), data.size());
    // Leaves the reader after the three header bits, where the alignment bits begin, as at the end
    // of a real slice header.
    bits.Skip(3);
    CabacReader r(bits, 26, 0, SliceKind::kI);
    // The flags must come back in all cases: a bad alignment bit is reported by Failed and does
    // not disturb the bins after it.
    for (int i = 0; i < 50; ++i) ASSERT_EQ(r.PrevIntraPredModeFlag(), i % 3 == 0);
    EXPECT_FALSE(r.MoreData());
    // Asked only after MoreData has read end_of_slice_flag, because the stop bit cannot be located
    // before that.
    EXPECT_EQ(r.Failed(), tc.failed);
  }
}

}  // namespace
}  // namespace h264walk_test
