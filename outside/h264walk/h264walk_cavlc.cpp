#include "outside/h264walk/h264walk_cavlc.h"

#include <algorithm>
#include <array>
#include <vector>

#include "outside/h264walk/h264walk_cavlc_levels.h"
#include "outside/h264walk/h264walk_cavlc_tables.h"
#include "outside/h264walk/h264walk_residual.h"

namespace h264walk {

namespace {

// A code table read with one look-up of the next 8 bits, small enough to
// stay in the first-level cache; the few longer codes take a second
// look-up of the bits after them. An entry holds value << 5 | length (0:
// no code starts there), or for a second-level table its bit count << 26
// | its place << 5 | kSecondLevel.
struct Vlc {
  static constexpr int kFirstBits = 8;
  static constexpr uint32_t kSecondLevel = 31;
  int bits = 0;        // first-level bits: the longest code's length, at most kFirstBits
  int secondBits = 0;  // second-level bits: what the longest code has beyond kFirstBits
  std::vector<uint32_t> table;

  void Add(int length, uint32_t code, int value) {
    if (length == 0) return;
    const auto entry = static_cast<uint32_t>(value) << 5 | static_cast<uint32_t>(length);
    if (length <= bits) {
      Fill(0, bits - length, code, entry);
      return;
    }
    // A long code: its first kFirstBits bits lead to a second-level table.
    const int rest = length - bits;
    const uint32_t first = code >> rest;
    if (table[first] == 0) {
      table[first] = static_cast<uint32_t>(secondBits) << 26 | static_cast<uint32_t>(table.size()) << 5 | kSecondLevel;
      table.resize(table.size() + (size_t{1} << secondBits), 0);
    }
    Fill((table[first] >> 5) & 0x1FFFFF, secondBits - rest, code & ((1u << rest) - 1), entry);
  }
  void Fill(uint32_t base, int spare, uint32_t code, uint32_t entry) {
    const uint32_t start = base + (code << spare);
    for (uint32_t i = 0; i < (1u << spare); ++i) table[start + i] = entry;
  }
  void Size(const uint8_t* lengths, int count) {
    const int longest = *std::max_element(lengths, lengths + count);
    bits = std::min(longest, kFirstBits);
    secondBits = longest - bits;
    table.assign(size_t{1} << bits, 0);
  }
  // The value of the next code; -1 (and the reader failed) for none.
  int Read(SliceBits& in) const {
    uint32_t e = table[in.Peek(bits)];
    if ((e & 31) == kSecondLevel) [[unlikely]] {
      const int second = static_cast<int>(e >> 26);
      e = table[((e >> 5) & 0x1FFFFF) + (in.Peek(bits + second) & ((1u << second) - 1))];
    }
    if (e == 0) {
      in.SetFailed();
      return -1;
    }
    in.Skip(static_cast<int>(e & 31));
    return static_cast<int>(e >> 5);
  }
};

// suffixLength after a level of levelCode (the first level's adjustment
// made).
[[gnu::always_inline]] inline void NextSuffixLength(int64_t levelCode, int& suffixLength) {
  // |levelVal|: (levelCode + 2) >> 1 for even codes, (levelCode + 1) >> 1
  // for odd ones, the sign aside.
  const int64_t absLevel = (levelCode >> 1) + 1;
  if (suffixLength == 0) suffixLength = 1;
  if (absLevel > (int64_t{3} << (suffixLength - 1)) && suffixLength < 6) ++suffixLength;
}

struct Tables {
  Vlc coeffToken[4];  // by nC range
  Vlc chromaDc, chroma422Dc;
  Vlc totalZeros[15], chromaDcTotalZeros[3], chroma422DcTotalZeros[7];
  Vlc runBefore[7];
  // run_before by zerosLeft (0..15) and the next 8 bits: the valid codes
  // that lie wholly in them, up to the one that leaves no zeros. After code
  // n (1..7): the bits used at 4 * n, the zeros the runs took at 32 + 4 * n;
  // the number of codes at 32 (0: the first is longer or invalid, read on
  // its own). Row 0 holds one code of no bits.
  uint64_t runs[16][256];
  // Coefficient levels by [the first level's code is 2 less][suffixLength]
  // and the next 8 bits: up to four codes lying wholly in them. After code
  // n (1..4), at 3 + 7 * (n - 1): the bits used, and suffixLength << 4;
  // the number of codes in the low 3 bits (0: the first is longer, or an
  // escape, read on its own).
  uint32_t levels[2][7][256];

  Tables() {
    // coeff_token values: TotalCoeff << 2 | TrailingOnes.
    auto token = [](Vlc& v, const uint8_t* len, const uint8_t* code, int count) {
      v.Size(len, count);
      for (int i = 0; i < count; ++i) v.Add(len[i], code[i], i);
    };
    for (int t = 0; t < 4; ++t) token(coeffToken[t], kCoeffTokenLength[t], kCoeffTokenCode[t], 68);
    token(chromaDc, kChromaDcCoeffTokenLength, kChromaDcCoeffTokenCode, 20);
    token(chroma422Dc, kChroma422DcCoeffTokenLength, kChroma422DcCoeffTokenCode, 36);
    for (int t = 0; t < 15; ++t) token(totalZeros[t], kTotalZerosLength[t], kTotalZerosCode[t], 16);
    for (int t = 0; t < 3; ++t) token(chromaDcTotalZeros[t], kChromaDcTotalZerosLength[t], kChromaDcTotalZerosCode[t], 4);
    for (int t = 0; t < 7; ++t)
      token(chroma422DcTotalZeros[t], kChroma422DcTotalZerosLength[t], kChroma422DcTotalZerosCode[t], 8);
    for (int t = 0; t < 7; ++t) token(runBefore[t], kRunBeforeLength[t], kRunBeforeCode[t], 16);
    for (uint32_t next = 0; next < 256; ++next) {
      runs[0][next] = uint64_t{1} << 32;
      for (int zeros = 1; zeros < 16; ++zeros) runs[zeros][next] = Runs(zeros, next);
      for (int suffixLength = 0; suffixLength <= 6; ++suffixLength)
        for (int adjust = 0; adjust <= 1; ++adjust)
          levels[adjust][suffixLength][next] = Levels(adjust != 0, suffixLength, next);
    }
  }

  static uint32_t Levels(bool adjust, int suffixLength, uint32_t next) {
    uint32_t entry = 0;
    int used = 0, codes = 0;
    while (codes < 4) {
      const uint32_t e = kLevelCodes.entry[suffixLength][(next << used) & 0xFF];
      const int length = static_cast<int>(e & 31);
      if (e == 0 || used + length > 8) break;
      const int64_t levelCode = (e >> 5) + (adjust ? 2 : 0);
      adjust = false;
      used += length;
      NextSuffixLength(levelCode, suffixLength);
      entry |= static_cast<uint32_t>(used | suffixLength << 4) << (3 + 7 * codes);
      ++codes;
    }
    return entry | static_cast<uint32_t>(codes);
  }

  static uint64_t Runs(int zerosLeft, uint32_t next) {
    uint64_t entry = 0;
    int used = 0, taken = 0, codes = 0;
    while (zerosLeft > taken && codes < 7) {
      const int left = zerosLeft - taken;
      const uint8_t* length = kRunBeforeLength[std::min(left, 7) - 1];
      const uint8_t* code = kRunBeforeCode[std::min(left, 7) - 1];
      const int last = left <= 6 ? left : 14;
      int run = 0;
      while (run <= last && !(used + length[run] <= 8 &&
                              (next >> (8 - used - length[run]) & ((1u << length[run]) - 1)) == code[run]))
        ++run;
      if (run > left) break;  // past the 8 bits, or more zeros than are left
      used += length[run];
      taken += run;
      ++codes;
      entry |= static_cast<uint64_t>(used) << (4 * codes) | static_cast<uint64_t>(taken) << (32 + 4 * codes);
    }
    return entry | static_cast<uint64_t>(codes) << 32;
  }
};

const Tables& CavlcCodes() {
  static const Tables tables;
  return tables;
}

}  // namespace

uint32_t CavlcReader::CodedBlockPattern(const MbContext& c) {
  const uint32_t codeNum = bits_.ReadUE();
  // The intra column for Intra_4x4 and Intra_8x8 prediction, SI's included.
  const bool intra = c.cur->kind == MbKind::kINxN || c.cur->kind == MbKind::kSI;
  if (c.chroma_array_type == 1 || c.chroma_array_type == 2) {
    if (codeNum >= 48) {
      bits_.SetFailed();
      return 0;
    }
    return intra ? kCbpIntra[codeNum] : kCbpInter[codeNum];
  }
  if (codeNum >= 16) {
    bits_.SetFailed();
    return 0;
  }
  return intra ? kCbpIntraNoChroma[codeNum] : kCbpInterNoChroma[codeNum];
}

[[gnu::always_inline]] inline int CavlcReader::PredictedCount(const MbContext& c, const ResidualBlock& r) {
  Neighbours::Block a, b;
  int comp = r.comp;
  if (r.cat == BlockCat::kChromaAc) {
    a = c.nb->Chroma4x4A(r.blk);
    b = c.nb->Chroma4x4B(r.blk);
  } else {
    const int blk = (r.cat == BlockCat::kLumaDc || r.cat == BlockCat::kCbDc || r.cat == BlockCat::kCrDc) ? 0 : r.blk;
    // Both neighbours inside the macroblock, read already: no search.
    const int left = Neighbours::LeftInside(blk), above = Neighbours::AboveInside(blk);
    if (left >= 0 && above >= 0) {
      const uint8_t* own = c.cur->total_coeff[comp];
      return (own[left] + own[above] + 1) >> 1;
    }
    a = c.nb->Luma4x4A(blk);
    b = c.nb->Luma4x4B(blk);
  }
  const int nA = a.mb ? a.mb->total_coeff[comp][a.blk] : 0;
  const int nB = b.mb ? b.mb->total_coeff[comp][b.blk] : 0;
  if (a.mb && b.mb) return (nA + nB + 1) >> 1;
  if (a.mb) return nA;
  if (b.mb) return nB;
  return 0;
}

[[gnu::always_inline]] inline int CavlcReader::ReadBlock(SliceBits& bits, const MbContext& c,
                                                       const ResidualBlock& r) {
  const Tables& t = CavlcCodes();
  const bool chromaDc = r.cat == BlockCat::kChromaDc;
  // Each code starts on a full cache (see Fill): coeff_token and the
  // trailing ones' signs take at most 19 bits.
  bits.Fill();
  int token;
  if (chromaDc) {
    token = (c.chroma_array_type == 1 ? t.chromaDc : t.chroma422Dc).Read(bits);
  } else {
    const int nC = PredictedCount(c, r);
    token = t.coeffToken[nC < 2 ? 0 : nC < 4 ? 1 : nC < 8 ? 2 : 3].Read(bits);
  }
  if (token < 0) return 0;
  const int totalCoeff = token >> 2, trailingOnes = token & 3;
  const int maxCoeff = r.end - r.start + 1;
  if (totalCoeff > maxCoeff) {
    bits.SetFailed();
    return 0;
  }
  if (totalCoeff == 0) return 0;
  bits.Skip(trailingOnes);  // trailing_ones_sign_flag
  int suffixLength = (totalCoeff > 10 && trailingOnes < 3) ? 1 : 0;
  // The levels are not kept either: only suffixLength, by which the next
  // code is read.
  bool adjust = trailingOnes < 3;  // the first level's code is 2 less
  for (int levels = totalCoeff - trailingOnes; levels > 0;) {
    bits.Fill();
    const uint32_t e = t.levels[adjust][suffixLength][bits.Peek(8)];
    const int codes = static_cast<int>(e & 7);
    if (codes == 0) [[unlikely]] {
      int64_t levelCode = ReadLongLevelCode(bits, suffixLength);
      if (levelCode < 0) return 0;
      if (adjust) levelCode += 2;
      NextSuffixLength(levelCode, suffixLength);
      --levels;
    } else {
      const int steps = std::min(levels, codes);
      const uint32_t step = e >> (3 + 7 * (steps - 1));
      bits.Skip(static_cast<int>(step & 15));
      suffixLength = static_cast<int>(step >> 4 & 7);
      levels -= steps;
    }
    adjust = false;
  }
  int zerosLeft = 0;
  if (totalCoeff < maxCoeff) {
    const Vlc* table;
    if (chromaDc)
      table = c.chroma_array_type == 1 ? &t.chromaDcTotalZeros[totalCoeff - 1] : &t.chroma422DcTotalZeros[totalCoeff - 1];
    else
      table = &t.totalZeros[totalCoeff - 1];
    bits.Fill();
    zerosLeft = table->Read(bits);
    if (zerosLeft < 0) return 0;
    if (zerosLeft > maxCoeff - totalCoeff) {
      bits.SetFailed();
      return 0;
    }
  }
  // The runs themselves are not kept: only where their codes end. Each
  // turn reads as many codes of an entry as runs remain; with none left,
  // zerosLeft takes a meaningless value and is not read again.
  int runs = totalCoeff - 1;
  for (;;) {
    const uint64_t e = t.runs[zerosLeft][bits.Peek(8)];
    const int codes = static_cast<int>(e >> 32 & 15);
    if (codes == 0) [[unlikely]] {
      if (runs == 0) break;
      bits.Fill();
      const int run = t.runBefore[std::min(zerosLeft, 7) - 1].Read(bits);
      if (run < 0 || run > zerosLeft) {
        bits.SetFailed();
        return 0;
      }
      zerosLeft -= run;
      --runs;
    } else {
      const int steps = std::min(runs, codes);
      bits.Skip(static_cast<int>(e >> (4 * steps) & 15));
      zerosLeft -= static_cast<int>(e >> (32 + 4 * steps) & 15);
      runs -= steps;
    }
    if (runs == 0 || zerosLeft <= 0) break;
  }
  return totalCoeff;
}

int CavlcReader::Residual(const MbContext& c, const ResidualBlock& r) { return ReadBlock(bits_, c, r); }

// The blocks of one macroblock as residual()'s flow asks for them, all
// through one local copy of the bit reader (its blocks are the flow's
// constants, so each kind of block is read by code of its own).
class CavlcReader::MacroblockBlocks {
 public:
  static constexpr bool kCabac = false;
  explicit MacroblockBlocks(const SliceBits& slice) : bits(slice) {}
  [[gnu::always_inline]] int Residual(const MbContext& c, const ResidualBlock& r) { return ReadBlock(bits, c, r); }
  SliceBits bits;
};

void CavlcReader::ReadMacroblockResidual(int chromaArrayType, MbContext& c) {
  MacroblockBlocks blocks(bits_);
  detail::ReadResidualBlocks(blocks, chromaArrayType, c);
  bits_ = blocks.bits;
}

}  // namespace h264walk
