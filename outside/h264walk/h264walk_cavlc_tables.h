#pragma once
// The CAVLC code tables of clause 9.2 as (length, code) pairs, and the
// coded_block_pattern mapping of Table 9-4: the walker's own constants,
// turned into lookup tables once (CavlcTables).

#include <cstdint>

namespace h264walk {

// Table 9-5, indexed [4 * TotalCoeff + TrailingOnes]; length 0: no code.
// Columns 0 <= nC < 2, 2 <= nC < 4, 4 <= nC < 8, 8 <= nC.
extern const uint8_t kCoeffTokenLength[4][68];
extern const uint8_t kCoeffTokenCode[4][68];
// nC == -1 (4:2:0 chroma DC, TotalCoeff 0..4) and nC == -2 (4:2:2 chroma DC, 0..8).
extern const uint8_t kChromaDcCoeffTokenLength[20];
extern const uint8_t kChromaDcCoeffTokenCode[20];
extern const uint8_t kChroma422DcCoeffTokenLength[36];
extern const uint8_t kChroma422DcCoeffTokenCode[36];
// Tables 9-7 and 9-8: total_zeros of 4x4 blocks, [TotalCoeff - 1][total_zeros].
extern const uint8_t kTotalZerosLength[15][16];
extern const uint8_t kTotalZerosCode[15][16];
// Table 9-9: total_zeros of chroma DC, 2x2 [TotalCoeff - 1][0..3] and 2x4 [TotalCoeff - 1][0..7].
extern const uint8_t kChromaDcTotalZerosLength[3][4];
extern const uint8_t kChromaDcTotalZerosCode[3][4];
extern const uint8_t kChroma422DcTotalZerosLength[7][8];
extern const uint8_t kChroma422DcTotalZerosCode[7][8];
// Table 9-10: run_before, [min(zerosLeft, 7) - 1][run_before].
extern const uint8_t kRunBeforeLength[7][16];
extern const uint8_t kRunBeforeCode[7][16];
// Table 9-4: coded_block_pattern by codeNum, for ChromaArrayType 1 and 2
// (48 values) and 0 and 3 (16 values); intra (Intra_4x4, Intra_8x8) and inter.
extern const uint8_t kCbpIntra[48];
extern const uint8_t kCbpInter[48];
extern const uint8_t kCbpIntraNoChroma[16];
extern const uint8_t kCbpInterNoChroma[16];

}  // namespace h264walk
