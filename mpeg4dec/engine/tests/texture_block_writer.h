#pragma once
// Test-only writer of texture blocks with coefficients, with its own plain
// model of what they decode to: the events of a block in a scan order
// (table codes where the table has the event, full escapes otherwise), the
// H.263 dequantisation and an inverse DCT in double precision, so a model
// built on it shares no arithmetic with the engine's kernels.

#include <array>
#include <cstdint>

#include "mpeg4dec/engine/standard_tables.h"
#include "tests/support/bit_writer.h"

namespace mpeg4dec_test {

using BlockLevels = std::array<int, 64>;  // raster order

// The events of the non-zero levels from scan position `start` on, in the
// reversible tables when `reversible`; a block without any writes nothing.
void WriteBlockEvents(test_support::BitWriter& out, const BlockLevels& levels, int start, const uint8_t* scan,
                      bool intraTable, bool reversible = false);
// One event in the reversible tables, escaped when they have no code for it.
void WriteReversibleEvent(test_support::BitWriter& out, int last, int run, int level, bool intraTable);
// An intra DC differential: its size code (luma or chroma table), the
// value, and the marker after sizes above 8.
void WriteDcDifference(test_support::BitWriter& out, bool luma, int diff);
// The cbpy code list of n non-transparent blocks (cbpa uses it too).
const mpeg4dec::VlcCodeText* CbpyCodes(int n);
// Appends every bit `from` holds.
void AppendBits(test_support::BitWriter& to, const test_support::BitWriter& from);

// Whether any level from scan position `start` on is not zero.
bool HasLevels(const BlockLevels& levels, int start);

// The samples of a block: H.263 dequantisation of every level (an intra
// block's first level times `dcScaler`, when given) and the inverse DCT,
// unrounded.
std::array<double, 64> PlainBlockSamples(const BlockLevels& levels, int quantiser, int dcScaler = 0);
// Whether every sample lies clear of a rounding tie, so that every IDCT of
// the standard's accuracy rounds it alike.
bool ClearOfTies(const std::array<double, 64>& samples);
int RoundSample(double v);

// The luma DC scaler of a quantiser.
int PlainLumaDcScaler(int q);
// a // b of the standard: division rounded half away from zero.
int PlainRoundedDivide(int a, int b);

}  // namespace mpeg4dec_test
