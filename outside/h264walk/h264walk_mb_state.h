#pragma once
// What the walker keeps of every macroblock of the picture for the
// macroblocks decoded after it: the syntax their neighbour-dependent
// decoding needs (CAVLC nC, CABAC ctxIdxInc, intra mode prediction). One
// entry per macroblock address, allocated with the picture, written field
// by field while the macroblock is read so that later syntax elements of the
// same macroblock see the earlier ones.

#include <cstdint>

namespace h264walk {

// The decoded kind of a macroblock's mb_type.
enum class MbKind : uint8_t {
  kSkip,        // P_Skip or B_Skip (mb_skip_flag or a skip run)
  kInter,       // P_L0_16x16 .. P_8x8ref0, B_L0_16x16 .. B_8x8
  kDirect16x16, // B_Direct_16x16
  kINxN,        // I_NxN: 4x4 or, with transform8x8, 8x8 prediction
  kI16x16,
  kIPcm,
  kSI,
};

// Bits of MbState::codedBlocks: coded_block_flag of every block, which is
// also "total_coeff > 0". Colour component c (0 Y, 1 Cb, 2 Cr) holds its 4x4
// blocks at bits 16c + blkIdx (luma4x4BlkIdx for Y and for the Cb/Cr of
// 4:4:4; chroma4x4BlkIdx 0..3 (4:2:0) or 0..7 (4:2:2) otherwise) and its DC
// at bit 48 + c. With transform_size_8x8_flag the four 4x4 bits of each 8x8
// block carry that 8x8 block's flag (1 where it is inferred).
inline constexpr int kCodedBlockDcBit = 48;

struct MbState {
  // Slice number the macroblock was decoded in; -1 until then. A neighbour
  // is available when it carries the current slice's number.
  int32_t slice = -1;
  MbKind kind = MbKind::kSkip;
  uint8_t mb_type = 0;        // as coded, numbered in the slice type's table
  bool intra = false;
  bool field = false;         // mb_field_decoding_flag (inferred for skipped pairs)
  bool transform8x8 = false;  // transform_size_8x8_flag
  uint8_t cbp = 0;            // coded_block_pattern: luma bits 0-3, chroma (0..2) << 4
  uint8_t intra_chroma_pred_mode = 0;
  int8_t mb_qp_delta = 0;     // as coded, 0 where absent
  uint8_t qp = 0;             // QPY after this macroblock
  // Intra4x4PredMode per luma4x4BlkIdx (an 8x8 mode copied into its four
  // 4x4 blocks); 2 (DC) for every other kind, which is what prediction from a
  // non-I_NxN neighbour takes.
  int8_t intra_pred_mode[16] = {};
  // Per 8x8 block (mbPartIdx / sub-macroblock in raster order): ref_idx per
  // list, -1 where the list is not used (intra included; direct blocks
  // carry their derived indices), and whether the block is predicted in
  // direct mode (B_Skip, B_Direct_16x16, B_Direct_8x8).
  int8_t ref_idx[2][4] = {{-1, -1, -1, -1}, {-1, -1, -1, -1}};
  uint8_t direct8x8 = 0;      // bit per 8x8 block
  bool direct_refs_unknown = false;  // the direct blocks' indices could not be derived
  // |mvd| per list, per luma4x4BlkIdx, per component (x, y), saturated at
  // 255; 0 where no mvd was coded.
  uint8_t abs_mvd[2][16][2] = {};
  // total_coeff of every 4x4 block (CAVLC nC), indexed as codedBlocks.
  uint8_t total_coeff[3][16] = {};
  uint64_t coded_blocks = 0;

  bool Skipped() const { return kind == MbKind::kSkip; }
  bool Pcm() const { return kind == MbKind::kIPcm; }
};

}  // namespace h264walk
