// The walker's constant tables: every CAVLC code table is prefix-free, fits
// its code space (a mistyped code word breaks one of the two) and holds the
// standard's code words, the
// coded_block_pattern mappings are permutations, and the mb_type tables give
// the kinds and shapes of the standard's rows.

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "outside/h264walk/h264walk_cavlc_tables.h"
#include "outside/h264walk/h264walk_mb_types.h"
#include "outside/h264walk/h264walk_record.h"
#include "tests/support/test_seed.h"

namespace {

using namespace h264walk;

// A view of one table as two parallel arrays; the arrays belong to the tables header and are not
// copied.
struct CodeTable {
  std::string name;
  // A length of 0 marks an entry without a code word, such as more trailing ones than
  // coefficients.
  const uint8_t* lengths;
  // The code word's bits right-aligned, so leading zeros show only through the length.
  const uint8_t* codes;
  int count;
};

// Flattens the tables to one list so that the checks below need no knowledge of their dimensions.
// The names also matter: one test picks its tables by the start of the name, and handles
// "run_before 7" apart.
std::vector<CodeTable> AllCodeTables() {
  std::vector<CodeTable> t;
  // Four columns of nC ranges. Each has 17 values of TotalCoeff times 4 of TrailingOnes, which
  // makes 68; the chroma DC tables hold 5 * 4 = 20 and 9 * 4 = 36 in the same layout.
  for (int i = 0; i < 4; ++i)
    t.push_back({"coeff_token " + std::to_string(i), kCoeffTokenLength[i], kCoeffTokenCode[i], 68});
  t.push_back({"coeff_token chroma DC", kChromaDcCoeffTokenLength, kChromaDcCoeffTokenCode, 20});
  t.push_back({"coeff_token 4:2:2 chroma DC", kChroma422DcCoeffTokenLength, kChroma422DcCoeffTokenCode, 36});
  // Fifteen tables for TotalCoeff 1 to 15. A full block of 16 coefficients has no zeros left to
  // count and so needs none. The names count from 1, the arrays from 0.
  for (int i = 0; i < 15; ++i)
    t.push_back({"total_zeros " + std::to_string(i + 1), kTotalZerosLength[i], kTotalZerosCode[i], 16});
  // A 2x2 chroma DC block has four coefficients, so only TotalCoeff 1 to 3 leave anything to code;
  // the 2x4 block below has eight, and so seven tables.
  for (int i = 0; i < 3; ++i)
    t.push_back({"chroma DC total_zeros " + std::to_string(i + 1), kChromaDcTotalZerosLength[i],
                 kChromaDcTotalZerosCode[i], 4});
  for (int i = 0; i < 7; ++i)
    t.push_back({"4:2:2 chroma DC total_zeros " + std::to_string(i + 1), kChroma422DcTotalZerosLength[i],
                 kChroma422DcTotalZerosCode[i], 8});
  // One table for each number of zeros left from 1 to 6, and the seventh for all larger numbers.
  for (int i = 0; i < 7; ++i)
    t.push_back({"run_before " + std::to_string(i + 1), kRunBeforeLength[i], kRunBeforeCode[i], 16});
  return t;
}

// Compares every pair of code words in a table and adds up the share of the code space each takes.
// A decoder can tell the words apart only if none starts another.
TEST(CavlcCodeTables, AreLegalPrefixCodes) {
  for (const CodeTable& t : AllCodeTables()) {
    double kraft = 0;
    for (int i = 0; i < t.count; ++i) {
      // Entries without a code word take no space and cannot collide.
      if (t.lengths[i] == 0) continue;
      // A code with bits above its length could never be matched by that many bits of the stream.
      EXPECT_LT(t.codes[i], 1u << t.lengths[i]) << t.name << " entry " << i;
      // A word of n bits takes 1 / 2^n of the space: "01" takes a quarter. Powers of two this
      // small add up exactly in a double.
      kraft += 1.0 / static_cast<double>(1u << t.lengths[i]);
      for (int j = 0; j < t.count; ++j) {
        // Shorter words are skipped because the pair is tested when the roles are swapped. Words
        // of equal length stay in, so two identical code words are caught as well.
        if (j == i || t.lengths[j] == 0 || t.lengths[j] < t.lengths[i]) continue;
        // Cuts the longer word to the shorter one's length. With "1" and "01", 01 shifted right by
        // one is 0, which differs from 1, so the pair passes.
        EXPECT_NE(t.codes[j] >> (t.lengths[j] - t.lengths[i]), t.codes[i])
            << t.name << ": entry " << i << " is a prefix of entry " << j;
      }
    }
    EXPECT_LE(kraft, 1.0) << t.name;
  }
}

// The tables whose every code word is used fill their code space.
TEST(CavlcCodeTables, CompleteTablesFillTheirCodeSpace) {
  for (const CodeTable& t : AllCodeTables()) {
    // Searching from position 0 only makes this a test for the start of the name. The 4:2:2 tables
    // are therefore left out, although their names contain "chroma DC total_zeros" further in.
    if (t.name.rfind("run_before", 0) != 0 && t.name.rfind("chroma DC total_zeros", 0) != 0) continue;
    // For run_before 2 the words 1, 01 and 00 give 1/2 + 1/4 + 1/4 = 1. For run_before 7 the seven
    // words of three bits give 7/8 and the words of 4 to 11 bits add 1/8 - 1/2048, so the sum
    // stays just under 1.
    double kraft = 0;
    for (int i = 0; i < t.count; ++i)
      if (t.lengths[i]) kraft += 1.0 / static_cast<double>(1u << t.lengths[i]);
    // run_before for more than 6 zeros leaves its all-zero words unused.
    if (t.name == "run_before 7") EXPECT_LT(kraft, 1.0) << t.name;
    else EXPECT_EQ(kraft, 1.0) << t.name;
  }
}

// Code words as printed in the standard's tables (Tables 9-5, 9-7, 9-9 and
// 9-10), which a swap of two words of one length would break while the
// code stays prefix-free.
struct CodeWord {
  // Only a label for the failure message; the two pointers choose the table. The label ">6" is
  // therefore free to differ from the "run_before 7" used above.
  const char* table;
  const uint8_t* lengths;
  const uint8_t* codes;
  // For coeff_token it is built from both counts; for total_zeros and run_before it is the coded
  // value itself.
  int index;
  // Written out as text so that leading zeros count: "01" and "001" have the same value but are
  // different words.
  const char* bits;
};

// Catches what the structural tests cannot. Exchanging the codes of two entries with equal lengths
// leaves the code prefix-free and its sum unchanged, but decodes to the wrong counts.
TEST(CavlcCodeTables, HoldTheStandardsCodeWords) {
  // coeff_token, index 4 * TotalCoeff + TrailingOnes.
  const uint8_t* const l0 = kCoeffTokenLength[0];
  // Index 5 is one coefficient that is a trailing one, and index 67 is 16 coefficients with 3
  // trailing ones. Indices such as 1 to 3 or 6 do not appear below, since there cannot be more
  // trailing ones than coefficients.
  const uint8_t* const c0 = kCoeffTokenCode[0];
  const uint8_t* const l1 = kCoeffTokenLength[1];
  const uint8_t* const c1 = kCoeffTokenCode[1];
  const uint8_t* const l2 = kCoeffTokenLength[2];
  const uint8_t* const c2 = kCoeffTokenCode[2];
  // The fixed-length table. Three coefficients with three trailing ones, index 15, give (3 - 1) *
  // 4 + 3 = 11, written 001011.
  const uint8_t* const l3 = kCoeffTokenLength[3];
  const uint8_t* const c3 = kCoeffTokenCode[3];
  // nC -1 stands for the 2x2 chroma DC block of 4:2:0, and nC -2 further down for the 2x4 block of
  // 4:2:2.
  const uint8_t* const ld = kChromaDcCoeffTokenLength;
  const uint8_t* const cd = kChromaDcCoeffTokenCode;
  const uint8_t* const l4 = kChroma422DcCoeffTokenLength;
  const uint8_t* const c4 = kChroma422DcCoeffTokenCode;
  // The table number in a label is one more than the array index, so "total_zeros 14" reads
  // element 13. A new row needs its label, both pointers and its index changed together, as
  // nothing checks the label against the pointers.
  const CodeWord words[] = {
      {"coeff_token 0<=nC<2", l0, c0, 0, "1"},
      {"coeff_token 0<=nC<2", l0, c0, 4, "000101"},
      {"coeff_token 0<=nC<2", l0, c0, 5, "01"},
      {"coeff_token 0<=nC<2", l0, c0, 8, "00000111"},
      {"coeff_token 0<=nC<2", l0, c0, 9, "000100"},
      {"coeff_token 0<=nC<2", l0, c0, 10, "001"},
      {"coeff_token 0<=nC<2", l0, c0, 12, "000000111"},
      {"coeff_token 0<=nC<2", l0, c0, 13, "00000110"},
      {"coeff_token 0<=nC<2", l0, c0, 14, "0000101"},
      {"coeff_token 0<=nC<2", l0, c0, 15, "00011"},
      {"coeff_token 0<=nC<2", l0, c0, 16, "0000000111"},
      {"coeff_token 0<=nC<2", l0, c0, 17, "000000110"},
      {"coeff_token 0<=nC<2", l0, c0, 18, "00000101"},
      {"coeff_token 0<=nC<2", l0, c0, 19, "000011"},
      {"coeff_token 0<=nC<2", l0, c0, 20, "00000000111"},
      {"coeff_token 0<=nC<2", l0, c0, 21, "0000000110"},
      {"coeff_token 0<=nC<2", l0, c0, 22, "000000101"},
      {"coeff_token 0<=nC<2", l0, c0, 23, "0000100"},
      {"coeff_token 2<=nC<4", l1, c1, 0, "11"},
      {"coeff_token 2<=nC<4", l1, c1, 4, "001011"},
      {"coeff_token 2<=nC<4", l1, c1, 5, "10"},
      {"coeff_token 2<=nC<4", l1, c1, 8, "000111"},
      {"coeff_token 2<=nC<4", l1, c1, 9, "00111"},
      {"coeff_token 2<=nC<4", l1, c1, 10, "011"},
      {"coeff_token 2<=nC<4", l1, c1, 12, "0000111"},
      {"coeff_token 2<=nC<4", l1, c1, 13, "001010"},
      {"coeff_token 2<=nC<4", l1, c1, 14, "001001"},
      {"coeff_token 2<=nC<4", l1, c1, 15, "0101"},
      {"coeff_token 2<=nC<4", l1, c1, 16, "00000111"},
      {"coeff_token 2<=nC<4", l1, c1, 17, "000110"},
      {"coeff_token 2<=nC<4", l1, c1, 18, "000101"},
      {"coeff_token 2<=nC<4", l1, c1, 19, "0100"},
      {"coeff_token 4<=nC<8", l2, c2, 0, "1111"},
      {"coeff_token 4<=nC<8", l2, c2, 4, "001111"},
      {"coeff_token 4<=nC<8", l2, c2, 5, "1110"},
      {"coeff_token 4<=nC<8", l2, c2, 8, "001011"},
      {"coeff_token 4<=nC<8", l2, c2, 9, "01111"},
      {"coeff_token 4<=nC<8", l2, c2, 10, "1101"},
      {"coeff_token 4<=nC<8", l2, c2, 12, "001000"},
      {"coeff_token 4<=nC<8", l2, c2, 13, "01100"},
      {"coeff_token 4<=nC<8", l2, c2, 14, "01110"},
      {"coeff_token 4<=nC<8", l2, c2, 15, "1100"},
      // 8 <= nC: six bits, TotalCoeff - 1 then TrailingOnes, 000011 for none.
      {"coeff_token 8<=nC", l3, c3, 0, "000011"},
      {"coeff_token 8<=nC", l3, c3, 4, "000000"},
      {"coeff_token 8<=nC", l3, c3, 5, "000001"},
      {"coeff_token 8<=nC", l3, c3, 8, "000100"},
      {"coeff_token 8<=nC", l3, c3, 10, "000110"},
      {"coeff_token 8<=nC", l3, c3, 15, "001011"},
      {"coeff_token 8<=nC", l3, c3, 67, "111111"},
      // nC == -1: every row.
      {"coeff_token nC=-1", ld, cd, 0, "01"},
      {"coeff_token nC=-1", ld, cd, 4, "000111"},
      {"coeff_token nC=-1", ld, cd, 5, "1"},
      {"coeff_token nC=-1", ld, cd, 8, "000100"},
      {"coeff_token nC=-1", ld, cd, 9, "000110"},
      {"coeff_token nC=-1", ld, cd, 10, "001"},
      {"coeff_token nC=-1", ld, cd, 12, "000011"},
      {"coeff_token nC=-1", ld, cd, 13, "0000011"},
      {"coeff_token nC=-1", ld, cd, 14, "0000010"},
      {"coeff_token nC=-1", ld, cd, 15, "000101"},
      {"coeff_token nC=-1", ld, cd, 16, "000010"},
      {"coeff_token nC=-1", ld, cd, 17, "00000011"},
      {"coeff_token nC=-1", ld, cd, 18, "00000010"},
      {"coeff_token nC=-1", ld, cd, 19, "0000000"},
      {"coeff_token nC=-2", l4, c4, 0, "1"},
      {"coeff_token nC=-2", l4, c4, 4, "0001111"},
      {"coeff_token nC=-2", l4, c4, 5, "01"},
      {"coeff_token nC=-2", l4, c4, 8, "0001110"},
      {"coeff_token nC=-2", l4, c4, 9, "0001101"},
      {"coeff_token nC=-2", l4, c4, 10, "001"},
      {"coeff_token nC=-2", l4, c4, 12, "000000111"},
      {"coeff_token nC=-2", l4, c4, 13, "0001100"},
      {"coeff_token nC=-2", l4, c4, 14, "0001011"},
      {"coeff_token nC=-2", l4, c4, 15, "00001"},
      // total_zeros, TotalCoeff 1, 2, 14 and 15.
      {"total_zeros 1", kTotalZerosLength[0], kTotalZerosCode[0], 0, "1"},
      {"total_zeros 1", kTotalZerosLength[0], kTotalZerosCode[0], 1, "011"},
      {"total_zeros 1", kTotalZerosLength[0], kTotalZerosCode[0], 2, "010"},
      {"total_zeros 1", kTotalZerosLength[0], kTotalZerosCode[0], 3, "0011"},
      {"total_zeros 1", kTotalZerosLength[0], kTotalZerosCode[0], 4, "0010"},
      {"total_zeros 1", kTotalZerosLength[0], kTotalZerosCode[0], 5, "00011"},
      {"total_zeros 1", kTotalZerosLength[0], kTotalZerosCode[0], 6, "00010"},
      {"total_zeros 1", kTotalZerosLength[0], kTotalZerosCode[0], 7, "000011"},
      {"total_zeros 1", kTotalZerosLength[0], kTotalZerosCode[0], 8, "000010"},
      {"total_zeros 1", kTotalZerosLength[0], kTotalZerosCode[0], 9, "0000011"},
      {"total_zeros 1", kTotalZerosLength[0], kTotalZerosCode[0], 10, "0000010"},
      {"total_zeros 1", kTotalZerosLength[0], kTotalZerosCode[0], 11, "00000011"},
      {"total_zeros 1", kTotalZerosLength[0], kTotalZerosCode[0], 12, "00000010"},
      {"total_zeros 1", kTotalZerosLength[0], kTotalZerosCode[0], 13, "000000011"},
      {"total_zeros 1", kTotalZerosLength[0], kTotalZerosCode[0], 14, "000000010"},
      {"total_zeros 1", kTotalZerosLength[0], kTotalZerosCode[0], 15, "000000001"},
      {"total_zeros 2", kTotalZerosLength[1], kTotalZerosCode[1], 0, "111"},
      {"total_zeros 2", kTotalZerosLength[1], kTotalZerosCode[1], 1, "110"},
      {"total_zeros 2", kTotalZerosLength[1], kTotalZerosCode[1], 2, "101"},
      {"total_zeros 2", kTotalZerosLength[1], kTotalZerosCode[1], 3, "100"},
      {"total_zeros 2", kTotalZerosLength[1], kTotalZerosCode[1], 4, "011"},
      {"total_zeros 2", kTotalZerosLength[1], kTotalZerosCode[1], 5, "0101"},
      {"total_zeros 2", kTotalZerosLength[1], kTotalZerosCode[1], 6, "0100"},
      {"total_zeros 2", kTotalZerosLength[1], kTotalZerosCode[1], 7, "0011"},
      {"total_zeros 2", kTotalZerosLength[1], kTotalZerosCode[1], 8, "0010"},
      {"total_zeros 2", kTotalZerosLength[1], kTotalZerosCode[1], 9, "00011"},
      {"total_zeros 2", kTotalZerosLength[1], kTotalZerosCode[1], 10, "00010"},
      {"total_zeros 2", kTotalZerosLength[1], kTotalZerosCode[1], 11, "000011"},
      {"total_zeros 2", kTotalZerosLength[1], kTotalZerosCode[1], 12, "000010"},
      {"total_zeros 2", kTotalZerosLength[1], kTotalZerosCode[1], 13, "000001"},
      {"total_zeros 2", kTotalZerosLength[1], kTotalZerosCode[1], 14, "000000"},
      {"total_zeros 14", kTotalZerosLength[13], kTotalZerosCode[13], 0, "00"},
      {"total_zeros 14", kTotalZerosLength[13], kTotalZerosCode[13], 1, "01"},
      {"total_zeros 14", kTotalZerosLength[13], kTotalZerosCode[13], 2, "1"},
      {"total_zeros 15", kTotalZerosLength[14], kTotalZerosCode[14], 0, "0"},
      {"total_zeros 15", kTotalZerosLength[14], kTotalZerosCode[14], 1, "1"},
      // Chroma DC total_zeros, 2x2 every row and 2x4 TotalCoeff 1.
      {"chroma DC total_zeros 1", kChromaDcTotalZerosLength[0], kChromaDcTotalZerosCode[0], 0, "1"},
      {"chroma DC total_zeros 1", kChromaDcTotalZerosLength[0], kChromaDcTotalZerosCode[0], 1, "01"},
      {"chroma DC total_zeros 1", kChromaDcTotalZerosLength[0], kChromaDcTotalZerosCode[0], 2, "001"},
      {"chroma DC total_zeros 1", kChromaDcTotalZerosLength[0], kChromaDcTotalZerosCode[0], 3, "000"},
      {"chroma DC total_zeros 2", kChromaDcTotalZerosLength[1], kChromaDcTotalZerosCode[1], 0, "1"},
      {"chroma DC total_zeros 2", kChromaDcTotalZerosLength[1], kChromaDcTotalZerosCode[1], 1, "01"},
      {"chroma DC total_zeros 2", kChromaDcTotalZerosLength[1], kChromaDcTotalZerosCode[1], 2, "00"},
      {"chroma DC total_zeros 3", kChromaDcTotalZerosLength[2], kChromaDcTotalZerosCode[2], 0, "1"},
      {"chroma DC total_zeros 3", kChromaDcTotalZerosLength[2], kChromaDcTotalZerosCode[2], 1, "0"},
      {"4:2:2 chroma DC total_zeros 1", kChroma422DcTotalZerosLength[0], kChroma422DcTotalZerosCode[0], 0, "1"},
      {"4:2:2 chroma DC total_zeros 1", kChroma422DcTotalZerosLength[0], kChroma422DcTotalZerosCode[0], 1, "010"},
      {"4:2:2 chroma DC total_zeros 1", kChroma422DcTotalZerosLength[0], kChroma422DcTotalZerosCode[0], 2, "011"},
      {"4:2:2 chroma DC total_zeros 1", kChroma422DcTotalZerosLength[0], kChroma422DcTotalZerosCode[0], 3, "0010"},
      {"4:2:2 chroma DC total_zeros 1", kChroma422DcTotalZerosLength[0], kChroma422DcTotalZerosCode[0], 4, "0011"},
      {"4:2:2 chroma DC total_zeros 1", kChroma422DcTotalZerosLength[0], kChroma422DcTotalZerosCode[0], 5, "0001"},
      {"4:2:2 chroma DC total_zeros 1", kChroma422DcTotalZerosLength[0], kChroma422DcTotalZerosCode[0], 6, "00001"},
      {"4:2:2 chroma DC total_zeros 1", kChroma422DcTotalZerosLength[0], kChroma422DcTotalZerosCode[0], 7, "00000"},
      // run_before, every row.
      {"run_before 1", kRunBeforeLength[0], kRunBeforeCode[0], 0, "1"},
      {"run_before 1", kRunBeforeLength[0], kRunBeforeCode[0], 1, "0"},
      {"run_before 2", kRunBeforeLength[1], kRunBeforeCode[1], 0, "1"},
      {"run_before 2", kRunBeforeLength[1], kRunBeforeCode[1], 1, "01"},
      {"run_before 2", kRunBeforeLength[1], kRunBeforeCode[1], 2, "00"},
      {"run_before 3", kRunBeforeLength[2], kRunBeforeCode[2], 0, "11"},
      {"run_before 3", kRunBeforeLength[2], kRunBeforeCode[2], 1, "10"},
      {"run_before 3", kRunBeforeLength[2], kRunBeforeCode[2], 2, "01"},
      {"run_before 3", kRunBeforeLength[2], kRunBeforeCode[2], 3, "00"},
      {"run_before 4", kRunBeforeLength[3], kRunBeforeCode[3], 0, "11"},
      {"run_before 4", kRunBeforeLength[3], kRunBeforeCode[3], 1, "10"},
      {"run_before 4", kRunBeforeLength[3], kRunBeforeCode[3], 2, "01"},
      {"run_before 4", kRunBeforeLength[3], kRunBeforeCode[3], 3, "001"},
      {"run_before 4", kRunBeforeLength[3], kRunBeforeCode[3], 4, "000"},
      {"run_before 5", kRunBeforeLength[4], kRunBeforeCode[4], 0, "11"},
      {"run_before 5", kRunBeforeLength[4], kRunBeforeCode[4], 1, "10"},
      {"run_before 5", kRunBeforeLength[4], kRunBeforeCode[4], 2, "011"},
      {"run_before 5", kRunBeforeLength[4], kRunBeforeCode[4], 3, "010"},
      {"run_before 5", kRunBeforeLength[4], kRunBeforeCode[4], 4, "001"},
      {"run_before 5", kRunBeforeLength[4], kRunBeforeCode[4], 5, "000"},
      {"run_before 6", kRunBeforeLength[5], kRunBeforeCode[5], 0, "11"},
      {"run_before 6", kRunBeforeLength[5], kRunBeforeCode[5], 1, "000"},
      {"run_before 6", kRunBeforeLength[5], kRunBeforeCode[5], 2, "001"},
      {"run_before 6", kRunBeforeLength[5], kRunBeforeCode[5], 3, "011"},
      {"run_before 6", kRunBeforeLength[5], kRunBeforeCode[5], 4, "010"},
      {"run_before 6", kRunBeforeLength[5], kRunBeforeCode[5], 5, "101"},
      {"run_before 6", kRunBeforeLength[5], kRunBeforeCode[5], 6, "100"},
      {"run_before >6", kRunBeforeLength[6], kRunBeforeCode[6], 0, "111"},
      {"run_before >6", kRunBeforeLength[6], kRunBeforeCode[6], 1, "110"},
      {"run_before >6", kRunBeforeLength[6], kRunBeforeCode[6], 2, "101"},
      {"run_before >6", kRunBeforeLength[6], kRunBeforeCode[6], 3, "100"},
      {"run_before >6", kRunBeforeLength[6], kRunBeforeCode[6], 4, "011"},
      {"run_before >6", kRunBeforeLength[6], kRunBeforeCode[6], 5, "010"},
      {"run_before >6", kRunBeforeLength[6], kRunBeforeCode[6], 6, "001"},
      {"run_before >6", kRunBeforeLength[6], kRunBeforeCode[6], 7, "0001"},
      {"run_before >6", kRunBeforeLength[6], kRunBeforeCode[6], 8, "00001"},
      {"run_before >6", kRunBeforeLength[6], kRunBeforeCode[6], 9, "000001"},
      {"run_before >6", kRunBeforeLength[6], kRunBeforeCode[6], 10, "0000001"},
      {"run_before >6", kRunBeforeLength[6], kRunBeforeCode[6], 11, "00000001"},
      {"run_before >6", kRunBeforeLength[6], kRunBeforeCode[6], 12, "000000001"},
      {"run_before >6", kRunBeforeLength[6], kRunBeforeCode[6], 13, "0000000001"},
      {"run_before >6", kRunBeforeLength[6], kRunBeforeCode[6], 14, "00000000001"},
  };
  // Turns each stored word back into text before comparing, so a wrong length and a wrong value
  // both show as a readable difference.
  for (const CodeWord& w : words) {
    const std::string bits = w.bits;
    // Starts with as many zeros as the word is long; the loop then sets the ones, beginning with
    // the highest bit. Length 6 and code 5 become 000101.
    std::string ours(w.lengths[w.index], '0');
    for (size_t i = 0; i < ours.size(); ++i)
      if (w.codes[w.index] >> (ours.size() - 1 - i) & 1) ours[i] = '1';
    // Comparing the strings checks the length too, which a comparison of the numbers would miss.
    EXPECT_EQ(ours, bits) << w.table << " entry " << w.index;
  }
}

// The code number in the stream is an index into these maps. A pattern listed twice would mean
// that another one could not be coded at all.
TEST(CodedBlockPatternMapping, EveryPatternHasOneCodeNumber) {
  // With chroma there are 16 luma patterns times 3 chroma values, 48 in all; without chroma only
  // the 16 luma patterns remain.
  const std::pair<const uint8_t*, int> maps[] = {
      {kCbpIntra, 48}, {kCbpInter, 48}, {kCbpIntraNoChroma, 16}, {kCbpInterNoChroma, 16}};
  for (const auto& [map, count] : maps) {
    // The set drops duplicates, so its size equals the count only if all the values differ.
    const std::set<int> values(map, map + count);
    EXPECT_EQ(static_cast<int>(values.size()), count);
    // Different values from 0 up, as many as count and with count - 1 as the largest, must be
    // exactly 0 to count - 1. Together with the size check this proves a permutation.
    EXPECT_EQ(*values.rbegin(), count - 1);
  }
}

// One expected row of the mb_type tables, as seen from a slice of the given kind.
struct MbTypeCase {
  SliceKind slice;
  uint32_t mb_type;
  MbKind kind;
  // Compared, like the two lists after it, only for inter and direct kinds; the intra rows hold 0
  // as a filler.
  uint8_t shape;
  // Lists of the first and second partition. A 16x16 macroblock has one partition, yet both
  // entries are expected to hold its list.
  uint8_t pred0, pred1;
};

TEST(MbTypeTables, GiveTheKindShapeAndListsOfEachRow) {
  const MbTypeCase cases[] = {
      {SliceKind::kI, 0, MbKind::kINxN, 0, 0, 0},
      {SliceKind::kI, 25, MbKind::kIPcm, 0, 0, 0},
      {SliceKind::kP, 0, MbKind::kInter, k16x16, kPredL0, kPredL0},
      {SliceKind::kP, 2, MbKind::kInter, k8x16, kPredL0, kPredL0},
      {SliceKind::kP, 4, MbKind::kInter, k8x8, kPredL0, kPredL0},
      {SliceKind::kP, 5, MbKind::kINxN, 0, 0, 0},
      {SliceKind::kP, 30, MbKind::kIPcm, 0, 0, 0},
      {SliceKind::kB, 0, MbKind::kDirect16x16, k8x8, kPredDirect, kPredDirect},
      {SliceKind::kB, 3, MbKind::kInter, k16x16, kPredBi, kPredBi},
      {SliceKind::kB, 8, MbKind::kInter, k16x8, kPredL0, kPredL1},
      {SliceKind::kB, 11, MbKind::kInter, k8x16, kPredL1, kPredL0},
      {SliceKind::kB, 17, MbKind::kInter, k8x16, kPredBi, kPredL0},
      {SliceKind::kB, 21, MbKind::kInter, k8x16, kPredBi, kPredBi},
      {SliceKind::kB, 22, MbKind::kInter, k8x8, 0, 0},
      {SliceKind::kB, 23, MbKind::kINxN, 0, 0, 0},
      {SliceKind::kSI, 0, MbKind::kSI, 0, 0, 0},
      {SliceKind::kSI, 1, MbKind::kINxN, 0, 0, 0},
  };
  for (const MbTypeCase& c : cases) {
    MbTypeInfo info;
    // Stops at a refused type, since the checks that follow would read a result that was not
    // filled in.
    ASSERT_TRUE(MbTypeOf(c.slice, c.mb_type, info)) << c.mb_type;
    EXPECT_EQ(info.kind, c.kind) << c.mb_type;
    // Shape and lists have a meaning only where the macroblock is predicted from other pictures.
    if (c.kind == MbKind::kInter || c.kind == MbKind::kDirect16x16) {
      EXPECT_EQ(info.shape, c.shape) << c.mb_type;
      EXPECT_EQ(info.pred[0], c.pred0) << c.mb_type;
      EXPECT_EQ(info.pred[1], c.pred1) << c.mb_type;
    }
  }
  // I_16x16_<mode>_<chroma>_<luma>: mb_type 1 + mode + 4 chroma + 12 (luma 15).
  MbTypeInfo info;
  // 1 + 3 + 8 + 12 = 24 is the last Intra16x16 type, with the largest value in each of its three
  // parts.
  ASSERT_TRUE(MbTypeOf(SliceKind::kI, 1 + 3 + 4 * 2 + 12, info));
  EXPECT_EQ(info.kind, MbKind::kI16x16);
  EXPECT_EQ(info.i16_mode, 3);
  EXPECT_EQ(info.i16_cbp_chroma, 2);
  EXPECT_EQ(info.i16_cbp_luma, 15);
  // The first number past the end for each slice kind: 26 for I, 5 + 26 = 31 for P and 23 + 26 =
  // 49 for B. Such a number from a damaged stream has to be refused and not looked up.
  EXPECT_FALSE(MbTypeOf(SliceKind::kI, 26, info));
  EXPECT_FALSE(MbTypeOf(SliceKind::kP, 31, info));
  EXPECT_FALSE(MbTypeOf(SliceKind::kB, 49, info));
  SubMbTypeInfo sub;
  // The first argument selects the B table. P has the sub-macroblock types 0 to 3 and B has 0 to
  // 12, so 4 and 13 are the first ones outside.
  EXPECT_FALSE(SubMbTypeOf(false, 4, sub));
  EXPECT_FALSE(SubMbTypeOf(true, 13, sub));
  ASSERT_TRUE(SubMbTypeOf(true, 9, sub));
  EXPECT_EQ(sub.shape, kSub4x8);
  EXPECT_EQ(sub.pred, kPredBi);
}

}  // namespace

namespace {

// The record's coded-block bits: luma DC 0, luma blocks 1..16 in raster
// order, chroma DC 17 and 18, Cb blocks from 32 and Cr from 48 in rows of
// four.
TEST(RecordCodedBlockBits, PutEachBlockAtItsRasterPlace) {
  // One block in the walker's numbering and the one record bit it should set.
  struct Case {
    int chromaArrayType;
    // Component 0 is luma, 1 is Cb and 2 is Cr; blocks are numbered in coding order.
    int comp, blk;  // blk -1: the component's DC
    int bit;
  };
  // Luma block 2 lies at the left of the second row, raster place 4, so its bit is 1 + 4 = 5.
  // Chroma blocks are two to a row: block 7 in 4:2:2 is row 3, column 1, which gives 32 + 4 * 3 +
  // 1 = 45. In 4:4:4 chroma follows the luma order, so Cb block 4 is raster 2 and bit 34.
  const Case cases[] = {
      {1, 0, -1, 0},  {1, 0, 0, 1},   {1, 0, 2, 5},   {1, 0, 4, 3},   {1, 0, 15, 16},
      {1, 1, -1, 17}, {1, 2, -1, 18}, {1, 1, 0, 32},  {1, 1, 3, 37},  {1, 2, 2, 52},
      {2, 1, 7, 45},  {2, 2, 5, 57},  {3, 1, 4, 34},  {3, 2, 15, 63},
  };
  for (const Case& c : cases) {
    h264walk::MbState m;
    // The walker keeps 16 bits for each component, even where chroma uses fewer, and the DC flags
    // apart from them. Cr block 2 is bit 2 * 16 + 2 = 34 here and bit 52 in the record.
    m.coded_blocks = uint64_t{1} << (c.blk < 0 ? h264walk::kCodedBlockDcBit + c.comp : 16 * c.comp + c.blk);
    // Comparing the whole word shows that the right bit is set and also that no other one is.
    EXPECT_EQ(h264walk::RecordCodedBlockBits(m, c.chromaArrayType), uint64_t{1} << c.bit)
        << "chroma " << c.chromaArrayType << " component " << c.comp << " block " << c.blk;
  }
}

// Random coded blocks of every density (I_PCM's all-set pattern among
// them) against the bits placed one by one from their definition.
TEST(RecordCodedBlockBits, AgreesWithEachBlockPlacedByItself) {
  // Raster place of each luma block in coding order, which goes through the four 8x8 quarters one
  // after another: block 4 starts the upper right quarter at raster 2.
  constexpr int kRaster[16] = {0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15};
  // A plain version that handles one block at a time, used as the yardstick. It has to stay
  // independent of the function under test, or both could share the same mistake.
  auto placed = [&](uint64_t coded, int chromaArrayType) {
    uint64_t bits = 0;
    for (int comp = 0; comp < 3; ++comp) {
      // DC flags go to 0, 17 and 18. They are carried over for every chroma type, 0 included, so
      // the function has to do the same.
      if (coded >> (h264walk::kCodedBlockDcBit + comp) & 1) bits |= uint64_t{1} << (comp == 0 ? 0 : 16 + comp);
      // 16 blocks for luma and for 4:4:4 chroma, 8 for 4:2:2, 4 for 4:2:0 and none without chroma.
      // Bits of blocks beyond that number are ignored even if they are set.
      const int blocks = comp == 0 || chromaArrayType == 3 ? 16 : chromaArrayType == 2 ? 8 : chromaArrayType == 1 ? 4 : 0;
      for (int blk = 0; blk < blocks; ++blk) {
        if (!(coded >> (16 * comp + blk) & 1)) continue;
        // Chroma below 4:4:4 is two blocks wide but still uses rows of four, so block 3 lands at 4
        // * 1 + 1 = 5.
        const int pos = comp == 0 || chromaArrayType == 3 ? kRaster[blk] : 4 * (blk / 2) + blk % 2;
        // Luma starts at 1 because bit 0 holds its DC flag; the chroma blocks start at 32 and 48.
        bits |= uint64_t{1} << (comp == 0 ? 1 + pos : comp == 1 ? 32 + pos : 48 + pos);
      }
    }
    return bits;
  };
  // The support header supplies the seed.
  std::mt19937_64 rng(test_support::Seed());
  for (int i = 0; i < 20000; ++i) {
    h264walk::MbState m;
    // Covers different densities: about half of the bits set, about one in eight, about three in
    // four, and in the last branch by turns a full pattern or a single bit.
    switch (i % 4) {
      case 0: m.coded_blocks = rng(); break;
      case 1: m.coded_blocks = rng() & rng() & rng(); break;
      case 2: m.coded_blocks = rng() | rng(); break;
      // The shift by 13 leaves the low 51 bits set, which is 3 * 16 blocks plus three DC flags. In
      // the other branches bits outside those that the plain version reads may be set too, and
      // they must not change the result.
      default: m.coded_blocks = i % 8 == 3 ? ~uint64_t{0} >> 13 : uint64_t{1} << (rng() % 64); break;
    }
    // The same input is tried with all four chroma types, so bits that count for 4:4:4 must be
    // dropped for the smaller ones.
    for (int chroma = 0; chroma <= 3; ++chroma)
      ASSERT_EQ(h264walk::RecordCodedBlockBits(m, chroma), placed(m.coded_blocks, chroma))
          << std::hex << m.coded_blocks << " chroma " << chroma;
  }
}

}  // namespace

