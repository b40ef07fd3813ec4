/*
 * Writes coefficient blocks bit by bit into a caller's BitWriter and separately computes the
 * samples that such levels decode to. WriteBlockEvents walks a block in scan order and hands each
 * non-zero level to one of two event writers, which use a table code or fall back to an escape. An
 * intra DC goes through WriteDcDifference first, and the walk then starts at 1 to leave it out. No
 * state is kept outside the arguments.
 */
#include "mpeg4dec/engine/tests/texture_block_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "mpeg4dec/engine/standard_tables.h"
#include "mpeg4dec/engine/tests/engine_test_support.h"

namespace mpeg4dec_test {

using test_support::BitWriter;
using namespace mpeg4dec;

namespace {

void WriteEvent(BitWriter& out, int last, int run, int level, bool intraTable) {
  const CoefficientEvent* events = intraTable ? TcoefIntraEvents : TcoefInterEvents;
  // An event's index is also the value of its code word, so a match can go straight to WriteCode.
  for (int i = 0; i < kTcoefEscape; ++i) {
    if (events[i].last != last || events[i].run != run || events[i].level != std::abs(level)) continue;
    WriteCode(out, VlcTcoefCodes, i);
    out.Bit(level < 0);
    return;
  }
  // Third escape: last, run, marker, 12-bit level, marker.
  WriteCode(out, VlcTcoefCodes, kTcoefEscape);
  out.Bits(3, 2).Bit(last != 0).Bits(static_cast<uint64_t>(run), 6).Bit(true);
  // The mask keeps the low 12 bits of the two's complement level: -3 is written as 0xFFD.
  out.Bits(static_cast<uint64_t>(level & 0xFFF), 12).Bit(true);
}

}  // namespace

void WriteReversibleEvent(BitWriter& out, int last, int run, int level, bool intraTable) {
  const CoefficientEvent* events = intraTable ? RvlcIntraEvents : RvlcInterEvents;
  const VlcCodeText* codes = intraTable ? VlcRvlcIntraCodes : VlcRvlcInterCodes;
  const int magnitude = std::abs(level);
  for (int v = 0; v < kRvlcEscape; ++v) {
    const CoefficientEvent& e = events[v];
    if (e.last == last && e.run == run && e.level == magnitude) {
      WriteCode(out, codes, v);
      out.Bit(level < 0);
      return;
    }
  }
  // Escape, fixed-length last, run and level between markers, escape, sign.
  WriteCode(out, codes, kRvlcEscape);
  out.Bit(true).Bit(last != 0).Bits(static_cast<uint64_t>(run), 6).Bit(true);
  // Unlike WriteEvent's escape, this one carries the magnitude; the sign follows the closing
  // escape.
  out.Bits(static_cast<uint64_t>(magnitude), 11).Bit(true);
  WriteCode(out, VlcRvlcIntraCodes, kRvlcEscape);
  out.Bit(level < 0);
}

void WriteDcDifference(BitWriter& out, bool luma, int diff) {
  // Ends as the bit length of the magnitude: 0 gives 0, 5 gives 3.
  int size = 0;
  while ((1 << size) <= std::abs(diff)) ++size;
  WriteCode(out, luma ? VlcDcSizeLumCodes : VlcDcSizeChromCodes, size);
  // A negative value has its top bit clear, which tells it from a positive one: with size 3, 5 is
  // 101 and -5 is -5 + 7 = 2, or 010.
  if (size > 0) out.Bits(static_cast<uint64_t>(diff > 0 ? diff : diff + (1 << size) - 1), size);
  if (size > 8) out.Bit(true);
}

const VlcCodeText* CbpyCodes(int n) {
  static const VlcCodeText* const kLists[4] = {VlcCbpy1Codes, VlcCbpy2Codes, VlcCbpy3Codes, VlcCbpy4Codes};
  // n must be 1 to 4.
  return kLists[n - 1];
}

void AppendBits(BitWriter& to, const BitWriter& from) {
  const std::vector<uint8_t>& data = from.Data();
  for (uint64_t i = 0; i < from.BitCount(); ++i) to.Bit(((data[i / 8] >> (7 - i % 8)) & 1) != 0);
}

bool HasLevels(const BlockLevels& levels, int start) {
  for (int i = start; i < 64; ++i)
    if (levels[static_cast<size_t>(i)] != 0) return true;
  return false;
}

void WriteBlockEvents(BitWriter& out, const BlockLevels& levels, int start, const uint8_t* scan, bool intraTable,
                      bool reversible) {
  // Found before writing because each event says whether it is the last; -1 leaves the second loop
  // with nothing to do.
  int lastPosition = -1;
  for (int i = start; i < 64; ++i)
    if (levels[scan[i]] != 0) lastPosition = i;
  int run = 0;
  for (int i = start; i <= lastPosition; ++i) {
    const int level = levels[scan[i]];
    if (level == 0) {
      ++run;
      continue;
    }
    if (reversible) WriteReversibleEvent(out, i == lastPosition ? 1 : 0, run, level, intraTable);
    else WriteEvent(out, i == lastPosition ? 1 : 0, run, level, intraTable);
    // Levels 5, 0, 0, -1 give run 0 for the 5 and run 2 for the -1.
    run = 0;
  }
}

std::array<double, 64> PlainBlockSamples(const BlockLevels& levels, int quantiser, int dcScaler) {
  std::array<double, 64> f{};
  for (size_t i = 0; i < 64; ++i) {
    const int l = levels[i];
    int v = 0;
    if (i == 0 && dcScaler > 0) {
      v = l * dcScaler;
    } else if (l != 0) {
      // Quantiser 8 and level -2 give 8 * 5 - 1 = 39, then -39.
      const int magnitude = quantiser * (2 * std::abs(l) + 1) - (quantiser % 2 == 0 ? 1 : 0);
      v = l < 0 ? -magnitude : magnitude;
    }
    f[i] = std::clamp(v, -2048, 2047);
  }
  const double pi = std::acos(-1.0);
  std::array<double, 64> out{};
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      double sum = 0;
      for (int v = 0; v < 8; ++v)
        for (int u = 0; u < 8; ++u) {
          const double cu = u == 0 ? std::sqrt(0.5) : 1.0, cv = v == 0 ? std::sqrt(0.5) : 1.0;
          sum += cu * cv * f[static_cast<size_t>(8 * v + u)] * std::cos((2 * x + 1) * u * pi / 16) *
                 std::cos((2 * y + 1) * v * pi / 16);
        }
      // A lone DC of 800 gives 800 * 0.5 / 4 = 100 everywhere.
      out[static_cast<size_t>(8 * y + x)] = sum / 4;
    }
  return out;
}

bool ClearOfTies(const std::array<double, 64>& samples) {
  for (double s : samples) {
    // Subtracting the floor keeps the fraction in [0, 1) for negative samples too.
    const double fraction = s - std::floor(s);
    if (std::abs(fraction - 0.5) < 0.1) return false;
  }
  return true;
}

// Ties go up, so -2.5 becomes -2.
int RoundSample(double v) { return static_cast<int>(std::floor(v + 0.5)); }

int PlainLumaDcScaler(int q) { return q <= 4 ? 8 : q <= 8 ? 2 * q : q <= 24 ? q + 8 : 2 * q - 16; }

// Integer division truncates towards zero, so the half takes a's sign: -7 over 2 gives -8 / 2 =
// -4. b must be positive.
int PlainRoundedDivide(int a, int b) { return a < 0 ? (a - b / 2) / b : (a + b / 2) / b; }

}  // namespace mpeg4dec_test
