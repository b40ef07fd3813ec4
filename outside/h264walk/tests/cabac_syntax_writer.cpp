/*
 * Turns H.264 macroblock syntax element values into CABAC bins and passes them to the shared
 * encoder enc_ as context-coded decisions, bypass bins or terminate bins. Context increments that
 * the code does not derive itself arrive as inc arguments, so the caller has to work them out. The
 * mb_type writers share IntraSuffix for intra types, and long motion vector differences and
 * coefficient levels overflow into ExpGolomb. Each call appends to the same arithmetic-coded
 * stream, so elements must be written in the order a decoder reads them.
 */
#include "outside/h264walk/tests/cabac_syntax_writer.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace h264walk_test {
namespace {

std::vector<int> BinsOf(const std::string& s) {
  std::vector<int> v;
  for (char c : s) v.push_back(c == '1');
  return v;
}

// Bin strings of mb_type in P/SP and B slices and of sub_mb_type.
const char* const kPMbType[] = {"000", "011", "010", "001"};
// Entries cover values 0 to 22; from 23 up, MbTypeB writes an intra escape prefix instead.
const char* const kBMbType[] = {"0",       "100",     "101",     "110000",  "110001",  "110010",  "110011",
                                "110100",  "110101",  "110110",  "110111",  "111110",  "1110000", "1110001",
                                "1110010", "1110011", "1110100", "1110101", "1110110", "1110111", "1111000",
                                "1111001", "111111"};
const char* const kPSubMbType[] = {"1", "00", "011", "010"};
const char* const kBSubMbType[] = {"0",      "100",    "101",    "11000", "11001", "11010", "11011",
                                   "111000", "111001", "111010", "111011", "11110", "11111"};

// ctxBlockCat's first contexts (coded_block_flag, significance frame and
// field, last frame and field, levels).
struct Cat {
  // sig and last are indexed by the field flag: 0 for frame, 1 for field.
  int cbf, sig[2], last[2], abs;
};
const Cat kCats[14] = {
    {85, {105, 277}, {166, 338}, 227},           {89, {120, 292}, {181, 353}, 237},
    {93, {134, 306}, {195, 367}, 247},           {97, {149, 321}, {210, 382}, 257},
    {101, {152, 324}, {213, 385}, 266},          {1012, {402, 436}, {417, 451}, 426},
    {460, {484, 776}, {572, 864}, 952},          {464, {499, 791}, {587, 879}, 962},
    {468, {513, 805}, {601, 893}, 972},          {1016, {660, 675}, {690, 699}, 708},
    {472, {528, 820}, {616, 908}, 982},          {476, {543, 835}, {631, 923}, 992},
    {480, {557, 849}, {645, 937}, 1002},         {1020, {718, 733}, {748, 757}, 766}};

// Table 9-43 (frame and field significance, last).
const int kSig8x8[2][63] = {
    {0, 1, 2, 3, 4, 5, 5, 4, 4, 3, 3, 4, 4, 4, 5, 5, 4, 4, 4, 4, 3, 3, 6, 7, 7, 7, 8, 9, 10, 9, 8, 7,
     7, 6, 11, 12, 13, 11, 6, 7, 8, 9, 14, 10, 9, 8, 6, 11, 12, 13, 11, 6, 9, 14, 10, 9, 11, 12, 13, 11, 14, 10, 12},
    {0, 1, 1, 2, 2, 3, 3, 4, 5, 6, 7, 7, 7, 8, 4, 5, 6, 9, 10, 10, 8, 11, 12, 11, 9, 9, 10, 10, 8, 11, 12, 11,
     9, 9, 10, 10, 8, 11, 12, 11, 9, 9, 10, 10, 8, 13, 13, 9, 9, 10, 10, 8, 13, 13, 9, 9, 10, 10, 14, 14, 14, 14, 14}};
// There are 63 entries, not 64, because the final scan position never gets a significance or last
// flag.
const int kLast8x8[63] = {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
                          3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7, 8, 8, 8};

}  // namespace

// A negative ctx entry marks a terminate bin. ctx may be longer than bins, since the extra entries
// are not read.
void CabacSyntaxWriter::Bins(const std::vector<int>& bins, const std::vector<int>& ctx) {
  for (size_t i = 0; i < bins.size(); ++i) {
    if (ctx[i] < 0) enc_.Terminate(bins[i]);
    else enc_.Decision(ctx[i], bins[i]);
  }
}

// The I mb_type bin string (Table 9-36) after an optional prefix: I_NxN 0,
// I_PCM 1 then terminate 1, I_16x16 1, terminate 0, the luma cbp bin, the
// chroma cbp as 0 / 10 / 11, two prediction mode bins.
void CabacSyntaxWriter::IntraSuffix(int value, int offset, int inc, bool intraSliceTable) {
  std::vector<int> bins, ctx;
  if (value == 0) {
    Bins({0}, {offset + inc});
    return;
  }
  if (value == 25) {
    Bins({1, 1}, {offset + inc, -1});
    return;
  }
  const int t = value - 1;
  // For value 18, t is 17, giving luma 1, chroma 1 and pred 1, so the bins are 1, 0, 1, 1, 0, 0,
  // 1. With chroma 0 the second chroma bin is dropped and six bins remain.
  const int luma = t / 12, chroma = (t % 12) / 4, pred = t % 4;
  bins = {1, 0, luma, chroma != 0};
  if (chroma) bins.push_back(chroma == 2);
  bins.push_back(pred >> 1);
  bins.push_back(pred & 1);
  // Table 9-39, by binIdx; b3 is the chroma bin.
  const int b3 = bins[3];
  for (size_t i = 0; i < bins.size(); ++i) {
    int c;
    if (intraSliceTable) {
      // Without the second chroma bin, the prediction bins move up one place in the array, so b3
      // selects the increments that keep them on 6 and 7.
      const int incs[] = {inc, -1, 3, 4, b3 ? 5 : 6, b3 ? 6 : 7, 7};
      c = incs[i];
    } else {
      const int incs[] = {0, -1, 1, 2, b3 ? 2 : 3, 3, 3};
      c = incs[i];
    }
    ctx.push_back(c < 0 ? -1 : offset + c);
  }
  Bins(bins, ctx);
}

void CabacSyntaxWriter::MbTypeI(int value, int inc) { IntraSuffix(value, 3, inc, true); }

void CabacSyntaxWriter::MbTypeSI(int value, int inc, int suffixInc) {
  enc_.Decision(0 + inc, value != 0);
  if (value) IntraSuffix(value - 1, 3, suffixInc, true);
}

// Values 0 to 3 index the inter table, while 5 and up are intra types: a 1 in context 14, then the
// suffix for value - 5.
void CabacSyntaxWriter::MbTypeP(int value) {
  if (value >= 5) {
    enc_.Decision(14, 1);
    IntraSuffix(value - 5, 17, 0, false);
    return;
  }
  const std::vector<int> bins = BinsOf(kPMbType[value]);
  Bins(bins, {14, 15, bins[1] != 1 ? 16 : 17});
}

void CabacSyntaxWriter::MbTypeB(int value, int inc) {
  const std::vector<int> bins = BinsOf(value >= 23 ? "111101" : kBMbType[value]);
  std::vector<int> ctx;
  // The third bin's context depends on the second bin: value 1 (100) uses 27 + inc, 30, 32, but
  // value 3 (110000) uses 27 + inc, 30, 31 and then 32.
  for (size_t i = 0; i < bins.size(); ++i)
    ctx.push_back(27 + (i == 0 ? inc : i == 1 ? 3 : i == 2 ? (bins[1] != 0 ? 4 : 5) : 5));
  Bins(bins, ctx);
  if (value >= 23) IntraSuffix(value - 23, 32, 0, false);
}

void CabacSyntaxWriter::SubMbTypeP(int value) { Bins(BinsOf(kPSubMbType[value]), {21, 22, 23}); }

void CabacSyntaxWriter::SubMbTypeB(int value) {
  const std::vector<int> bins = BinsOf(kBSubMbType[value]);
  std::vector<int> ctx;
  for (size_t i = 0; i < bins.size(); ++i) ctx.push_back(36 + (i == 0 ? 0 : i == 1 ? 1 : i == 2 ? (bins[1] ? 2 : 3) : 3));
  Bins(bins, ctx);
}

// Unary code: value 2 gives 1, 1, 0 in contexts 54 + inc, 58 and 59.
void CabacSyntaxWriter::RefIdx(int value, int inc) {
  for (int i = 0; i <= value; ++i) enc_.Decision(54 + (i == 0 ? inc : i == 1 ? 4 : 5), i < value);
}

// Each 1 removes 2^k from value and raises k; a 0 then ends the prefix and the remainder follows
// in k bits, high bit first. With k = 0, value 5 becomes 1, 1, 0, 1, 0.
void CabacSyntaxWriter::ExpGolomb(uint32_t value, int k) {
  for (;;) {
    if (value >= (1u << k)) {
      enc_.Bypass(1);
      value -= 1u << k;
      ++k;
    } else {
      enc_.Bypass(0);
      while (k--) enc_.Bypass((value >> k) & 1);
      return;
    }
  }
}

void CabacSyntaxWriter::Mvd(int value, int comp, int inc) {
  const int base = comp == 0 ? 40 : 47;
  const int abs = std::abs(value);
  const int prefix = std::min(abs, 9);
  // TU with cMax 9: ctxIdxInc 0..2 for bin 0, then 3, 4, 5, 6, 6, ...
  for (int i = 0; i < prefix; ++i) enc_.Decision(base + (i == 0 ? inc : std::min(i + 2, 6)), 1);
  // A prefix of nine ones has no closing zero. So -10 is nine ones, then ExpGolomb of 1 with k = 3
  // (0, 0, 0, 1), then sign bin 1. Zero is a single 0 bin with no sign.
  if (prefix < 9) enc_.Decision(base + (prefix == 0 ? inc : std::min(prefix + 2, 6)), 0);
  if (abs >= 9) ExpGolomb(static_cast<uint32_t>(abs - 9), 3);
  if (value) enc_.Bypass(value < 0);
}

void CabacSyntaxWriter::MbQpDelta(int value, int inc) {
  // Maps signed values to unary lengths: 0, 1, -1, 2, -2 become 0, 1, 2, 3, 4.
  const int k = value > 0 ? 2 * value - 1 : -2 * value;
  for (int i = 0; i <= k; ++i) enc_.Decision(60 + (i == 0 ? inc : i == 1 ? 2 : 3), i < k);
}

void CabacSyntaxWriter::IntraChromaPredMode(int value, int inc) {
  // Truncated at three bins, so mode 3 is 1, 1, 1 with no closing zero.
  for (int i = 0; i < std::min(value + 1, 3); ++i) enc_.Decision(64 + (i == 0 ? inc : 3), i < value);
}

void CabacSyntaxWriter::RemIntraPredMode(int value) {
  // Low bit first: 6 is written as 0, 1, 1.
  for (int i = 0; i < 3; ++i) enc_.Decision(69, (value >> i) & 1);
}

void CabacSyntaxWriter::CodedBlockPattern(int value, const int lumaIncs[4], const int* chromaIncs) {
  for (int b8 = 0; b8 < 4; ++b8) enc_.Decision(73 + lumaIncs[b8], (value >> b8) & 1);
  // A null chromaIncs leaves out the chroma bins altogether. Otherwise the second entry is read
  // only when chroma is nonzero.
  if (!chromaIncs) return;
  const int chroma = value >> 4;
  enc_.Decision(77 + chromaIncs[0], chroma != 0);
  if (chroma) enc_.Decision(77 + 4 + chromaIncs[1], chroma == 2);
}

void CabacSyntaxWriter::Residual(const std::vector<int>& coeffs, int start, int end, int cat, bool field,
                                 int cbfInc, int numC8x8) {
  const Cat& c = kCats[cat];
  int last = -1;
  for (int i = start; i <= end; ++i)
    if (coeffs[static_cast<size_t>(i)]) last = i;
  // A negative cbfInc skips the coded block flag; an all-zero block then writes nothing.
  if (cbfInc >= 0) enc_.Decision(c.cbf + cbfInc, last >= 0);
  if (last < 0) return;
  const bool is8x8 = cat == 5 || cat == 9 || cat == 13;
  auto inc = [&](int i, bool isLast) {
    if (is8x8) return isLast ? kLast8x8[i] : kSig8x8[field][i];
    // numC8x8 is used only for category 3, where it must be nonzero because it divides the index.
    if (cat == 3) return std::min(i / numC8x8, 2);
    return i;
  };
  // Position end gets no flags: if no earlier coefficient was marked last, a decoder infers that
  // the one at end is nonzero.
  for (int i = start; i < end; ++i) {
    const bool sig = coeffs[static_cast<size_t>(i)] != 0;
    enc_.Decision(c.sig[field] + inc(i, false), sig);
    if (sig) {
      enc_.Decision(c.last[field] + inc(i, true), i == last);
      if (i == last) break;
    }
  }
  int eq1 = 0, gt1 = 0;
  // Levels go from last back to start, because each level's contexts depend on how many ones (eq1)
  // and larger magnitudes (gt1) were already coded. For 3, 0, -1, the -1 comes first with
  // increment 1, then the 3 uses 2, 5, 5.
  for (int i = last; i >= start; --i) {
    const int v = coeffs[static_cast<size_t>(i)];
    if (!v) continue;
    const int absMinus1 = std::abs(v) - 1;
    const int prefix = std::min(absMinus1, 14);
    // Magnitude 15 or more writes fourteen ones without a closing zero, and ExpGolomb carries the
    // rest.
    for (int b = 0; b <= std::min(prefix, 13); ++b) {
      const int ctxInc =
          b == 0 ? (gt1 ? 0 : std::min(4, 1 + eq1)) : 5 + std::min(4 - (cat == 3 ? 1 : 0), gt1);
      enc_.Decision(c.abs + ctxInc, b < prefix);
    }
    if (absMinus1 >= 14) ExpGolomb(static_cast<uint32_t>(absMinus1 - 14), 0);
    enc_.Bypass(v < 0);
    if (absMinus1 == 0) ++eq1;
    else ++gt1;
  }
}

}  // namespace h264walk_test
