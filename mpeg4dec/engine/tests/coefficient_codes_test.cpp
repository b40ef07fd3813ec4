// Blocks of the longest coefficient codes with each kind of escape (and
// runs of the longest escapes) at every place among them, in intra and inter macroblocks: the reader takes
// several codes between refills of its bits, and an escape refills for
// itself, so a code that found fewer bits than it needs would show. The
// pictures must match libavcodec's.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mpeg4dec/engine/standard_tables.h"
#include "mpeg4dec/engine/tests/engine_test_support.h"
#include "mpeg4dec/engine/tests/reference_decoding.h"
#include "mpeg4dec/engine/tests/texture_block_writer.h"
#include "mpeg4dec/engine/tests/vop_stream_writer.h"
#include "spl/tests/mpeg4_builder.h"
#include "tests/support/bit_writer.h"

namespace mpeg4dec_test {
namespace {

using namespace mpeg4dec;
using test_support::BitWriter;

constexpr int kMbWidth = 4, kMbHeight = 4;
constexpr int kQuant = 4;

// The kinds of escape: 1 extends the inner code's level, 2 its run, 3
// carries last, run and level itself.
enum class Escape { LevelExtended = 1, RunExtended = 2, Full = 3 };

struct CodeCase {
  const char* name;
  Escape escape;
  int codesBefore;  // longest codes before the escapes in each block
  int escapes;      // in a row
};

int CodeLength(int value) {
  for (const VlcCodeText* c = VlcTcoefCodes; c->text; ++c)
    if (c->value == value) return static_cast<int>(std::string(c->text).size());
  return 0;
}

// The event of the table with the longest code word among those with
// `last` and a run of at most `maxRun`, the shortest run among equals.
int LongestCode(const CoefficientEvent* events, int last, int maxRun) {
  int best = -1;
  for (int i = 0; i < kTcoefEscape; ++i) {
    if (events[i].last != last || events[i].run > maxRun) continue;
    if (best < 0 || CodeLength(i) > CodeLength(best) ||
        (CodeLength(i) == CodeLength(best) && events[i].run < events[best].run))
      best = i;
  }
  return best;
}

// The longest run the table codes with `last` and `level` (-1: none).
int LongestRun(const CoefficientEvent* events, int last, int level) {
  int run = -1;
  for (int i = 0; i < kTcoefEscape; ++i)
    if (events[i].last == last && events[i].level == level && events[i].run > run) run = events[i].run;
  return run;
}

// Writes the table code `index` with a sign; returns the scan positions it
// advances.
int WriteTableCode(BitWriter& w, const CoefficientEvent* events, int index, bool negative) {
  WriteCode(w, VlcTcoefCodes, index);
  w.Bit(negative);
  return events[index].run + 1;
}

// One escape of `kind` (not last), its inner code the longest the table has;
// returns the scan positions it advances.
int WriteEscape(BitWriter& w, const CoefficientEvent* events, Escape kind) {
  WriteCode(w, VlcTcoefCodes, kTcoefEscape);
  if (kind == Escape::Full) {
    constexpr int kRun = 2, kLevel = -30;
    w.Bits(3, 2).Bit(false).Bits(kRun, 6).Bit(true).Bits(static_cast<uint64_t>(kLevel & 0xFFF), 12).Bit(true);
    return kRun + 1;
  }
  const int inner = LongestCode(events, 0, 3);
  if (kind == Escape::LevelExtended) {
    w.Bit(false);
    return WriteTableCode(w, events, inner, true);
  }
  w.Bits(2, 2);
  return WriteTableCode(w, events, inner, false) + LongestRun(events, 0, events[inner].level) + 1;
}

// A block's events from scan position `start`: the case's longest codes,
// its escapes, longest codes up to 40 positions, and the longest last code
// that fits.
void WriteBlock(BitWriter& w, bool intra, const CodeCase& c, int start) {
  const CoefficientEvent* events = intra ? TcoefIntraEvents : TcoefInterEvents;
  const int longest = LongestCode(events, 0, 1);
  int position = start;
  for (int i = 0; i < c.codesBefore; ++i) position += WriteTableCode(w, events, longest, i % 2 != 0);
  for (int i = 0; i < c.escapes; ++i) position += WriteEscape(w, events, c.escape);
  for (int i = 0; position < 40; ++i) position += WriteTableCode(w, events, longest, i % 3 == 0);
  WriteTableCode(w, events, LongestCode(events, 1, 63 - position), true);
}

// An intra VOP, then a P-VOP of inter macroblocks with a zero vector, every
// block coded with the case's events.
std::vector<uint8_t> MakeStream(const CodeCase& c) {
  BitWriter w;
  spl_test::Mpeg4VolFields vol;
  vol.width = 16 * kMbWidth;
  vol.height = 16 * kMbHeight;
  WriteStreamStart(w, vol);

  WriteVopHeader(w, false, 0, kQuant);
  for (int mb = 0; mb < kMbWidth * kMbHeight; ++mb) {
    WriteCode(w, VlcMcbpcICodes, 3);  // intra, both chroma blocks coded
    w.Bit(false);                     // ac_pred_flag
    WriteCode(w, VlcCbpy4Codes, 15);
    for (int b = 0; b < 6; ++b) {
      WriteDcDifference(w, b < 4, b - 2);
      WriteBlock(w, true, c, 1);
    }
  }
  w.Bit(false).AlignOnes();

  WriteVopHeader(w, true, 1, kQuant);
  for (int mb = 0; mb < kMbWidth * kMbHeight; ++mb) {
    w.Bit(false);                     // coded
    WriteCode(w, VlcMcbpcPCodes, 3);  // inter, both chroma blocks coded
    WriteCode(w, VlcCbpy4Codes, 0);   // inverted for inter macroblocks: all four coded
    WriteCode(w, VlcMvdCodes, 32);
    WriteCode(w, VlcMvdCodes, 32);
    for (int b = 0; b < 6; ++b) WriteBlock(w, false, c, 0);
  }
  w.Bit(false).AlignOnes();
  return w.Take();
}

class LongestCodes : public testing::TestWithParam<CodeCase> {};

TEST_P(LongestCodes, DecodeAsLibavcodec) {
  const CodeCase& c = GetParam();
  for (size_t picture : {0, 1})
    EXPECT_EQ(DifferenceFromLibavcodec(MakeStream(c), std::string("coefficient_codes_") + c.name + ".m4v", picture, 2),
              "")
        << picture;
}

const CodeCase kCases[] = {
    {"LevelExtendedFirst", Escape::LevelExtended, 0, 1}, {"LevelExtendedSecond", Escape::LevelExtended, 1, 1},
    {"LevelExtendedThird", Escape::LevelExtended, 2, 1}, {"LevelExtendedFourth", Escape::LevelExtended, 3, 1},
    {"RunExtendedFirst", Escape::RunExtended, 0, 1},     {"RunExtendedSecond", Escape::RunExtended, 1, 1},
    {"RunExtendedThird", Escape::RunExtended, 2, 1},     {"RunExtendedFourth", Escape::RunExtended, 3, 1},
    {"FullFirst", Escape::Full, 0, 1},                   {"FullSecond", Escape::Full, 1, 1},
    {"FullThird", Escape::Full, 2, 1},                   {"FullFourth", Escape::Full, 3, 1},
    {"TwoFullFirst", Escape::Full, 0, 2},                {"TwoFullSecond", Escape::Full, 1, 2},
    {"TwoFullThird", Escape::Full, 2, 2},                {"ThreeFullFirst", Escape::Full, 0, 3},
};

INSTANTIATE_TEST_SUITE_P(Escapes, LongestCodes, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<CodeCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mpeg4dec_test
