#pragma once
// Lookup tables built from the code-word texts of standard_tables.h, and
// the set of tables every decoder core of the process shares: built under
// one process-wide lock by the first core, freed by the last, rebuilt by the
// next first one.

#include <array>
#include <cstdint>
#include <vector>

#include "mpeg4dec/engine/core_bit_reader.h"
#include "mpeg4dec/engine/run_level_tables.h"
#include "mpeg4dec/engine/standard_tables.h"
#include "mpeg4dec/engine/store/large_table_allocator.h"

namespace mpeg4dec {

struct VlcEntry {
  uint8_t value;   // 255: no code word starts with these bits
  uint8_t length;  // bits of the code word; 0 without one
};

constexpr uint8_t kNoVlcCode = 255;

struct VlcTable {
  int bits = 0;  // lookup width N: 2^N entries
  // Left unset on resize: the builder fills every entry in words.
  std::vector<VlcEntry, LargeTableAllocator<VlcEntry, true>> entries;
};

// Builds a table for code words of at most `bits` bits. Returns false (and
// an empty table) when a word is longer than the width or not of '0'/'1'.
bool BuildVlcTable(VlcTable& table, const VlcCodeText* list, int bits);

// Decodes one code word: its value, or 255 with nothing consumed and
// vopError set when no code word starts at the reader's position.
inline int DecodeVlc(CoreBitReader& reader, const VlcTable& table, int32_t& vopError) {
  const VlcEntry e = table.entries[reader.PeekBits(table.bits)];
  reader.SkipBits(e.length);
  if (e.value == kNoVlcCode) vopError = 1;
  return e.value;
}

// The escape limits of the texture coefficients, derived from the events:
// the largest level coded for (last, run), and the longest run coded with
// (last, level) plus one (what escape type 2 adds to the run).
struct EscapeLimits {
  uint8_t lmax[2][64];
  int8_t runOffset[2][32];  // 0 where no run is coded with that level
};
EscapeLimits DeriveEscapeLimits(const CoefficientEvent* events, int count);

struct SharedVlcTables {
  VlcTable tcoefIntra, tcoefInter, rvlcIntra, rvlcInter, mvd, mcbpcI, mcbpcP;
  VlcTable cbpy4, cbpy1, cbpy2, cbpy3, dcSizeLum, dcSizeChrom, mbTypeB, dmvLength;
  std::array<VlcTable, 7> babType;
  VlcTable mvdsShape, mvdsShapeY, uui, bci, intraMode;
  EscapeLimits intraLimits, interLimits;
  // The TCOEF code words looked up straight to the events of MPEG-4 intra
  // blocks, of inter blocks, and of H.263 advanced intra coding.
  RunLevelTable intraRunLevels, interRunLevels, advancedIntraRunLevels;
};
constexpr int kSharedVlcTableCount = 27;
constexpr int kBabTypeWidths[7] = {7, 7, 6, 6, 6, 6, 7};

// The shared tables; null while no core holds them.
const SharedVlcTables* GlobalTables();
// Every acquisition adds a user; the first builds the tables.
void AcquireGlobalTables();
// The last release frees the tables.
void ReleaseGlobalTables();
// Times the tables were built in this process (for tests of their lifetime).
int GlobalTablesBuildCount();

}  // namespace mpeg4dec
