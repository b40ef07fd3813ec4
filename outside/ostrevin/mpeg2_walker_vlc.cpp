/*
 * Builds the lookup tables that turn the next bits of the stream into a symbol and its length with
 * one index. Codes are written as strings of '0' and '1' and spread over every index that starts
 * with them; an index no code covers keeps length 0. Coefficient codes go through Put into two
 * base tables, from which Chain and ChainLong derive the tables whose entries may cover several
 * codes at once. Each finished table is a function's static, built at the first call and only read
 * afterwards, so references to it can be kept.
 */
#include "outside/ostrevin/mpeg2_walker_vlc.h"

#include <cstring>
#include <initializer_list>
#include <string_view>

#include "decoderrecords/mpeg2_records.h"

namespace ostrevin {
namespace {

using namespace mpeg2_records;

// The leftmost character is the first bit in the stream. What value means depends on the table: a
// count, a set of flags, a signed magnitude or a bit size.
struct Code {
  std::string_view bits;
  int value;
};

// No code may be longer than kBits, or free below turns negative. The codes must also be
// prefix-free, since a later one would overwrite the entries of an earlier one it overlaps.
template <int kBits>
Mpeg2Vlc<kBits> Build(std::initializer_list<Code> codes) {
  Mpeg2Vlc<kBits> vlc{};
  for (const Code& c : codes) {
    uint32_t prefix = 0;
    for (char b : c.bits) prefix = prefix << 1 | (b == '1');
    const int free = kBits - static_cast<int>(c.bits.size());
    // Every value of the bits behind the code gets the same entry. With kBits 6, '00011' has
    // prefix 3 and one free bit, so it fills entries 6 and 7.
    for (uint32_t tail = 0; tail < (1u << free); ++tail)
      vlc.entries[prefix << free | tail] = {static_cast<int16_t>(c.value), static_cast<uint8_t>(c.bits.size())};
  }
  return vlc;
}

// The address increment codes; motion_code magnitudes 0..16 share their
// prefixes (increment m + 1 carries magnitude m, a sign bit following).
constexpr std::string_view kIncrementCodes[33] = {
    "1",           "011",         "010",         "0011",        "0010",        "00011",       "00010",
    "0000111",     "0000110",     "00001011",    "00001010",    "00001001",    "00001000",    "00000111",
    "00000110",    "0000010111",  "0000010110",  "0000010101",  "0000010100",  "0000010011",  "0000010010",
    "00000100011", "00000100010", "00000100001", "00000100000", "00000011111", "00000011110", "00000011101",
    "00000011100", "00000011011", "00000011010", "00000011001", "00000011000"};

// Values 1..33 are real increments; 0 (escape) and -1 (stuffing) lie outside that range, so the
// reader can tell the three cases apart by sign.
Mpeg2Vlc<11> BuildAddressIncrement() {
  Mpeg2Vlc<11> vlc = Build<11>({{"00000001000", 0}, {"00000001111", -1}});
  for (int i = 0; i < 33; ++i) {
    // Build takes its codes as a fixed list, so each code from the array gets a table of its own,
    // and its non-empty entries are merged in. Prefix-free codes touch different entries, so the
    // order of merging does not matter.
    const Mpeg2Vlc<11> one = Build<11>({{kIncrementCodes[i], i + 1}});
    for (int k = 0; k < 2048; ++k)
      if (one.entries[k].length) vlc.entries[k] = one.entries[k];
  }
  return vlc;
}

// Both signs become codes of their own, so one lookup yields the signed value. For m = 1 the
// increment code is '011', which gives '010' for +1 and '011' for -1.
Mpeg2Vlc<11> BuildMotionCode() {
  Mpeg2Vlc<11> vlc = Build<11>({{"1", 0}});
  for (int m = 1; m <= 16; ++m) {
    // Magnitude m is the code of increment 2m less its last bit, then the
    // sign (1 negative).
    const std::string_view increment = kIncrementCodes[2 * m - 1];
    // The longest increment code has 11 bits, and the view below carries the length, so no
    // terminator is needed.
    char bits[12];
    std::memcpy(bits, increment.data(), increment.size());
    // This view looks into bits, so changing the last character changes the code as well. Each
    // Build must therefore finish before the next change; its table holds no reference to the
    // text.
    const std::string_view code(bits, increment.size());
    bits[increment.size() - 1] = '0';
    const Mpeg2Vlc<11> plus = Build<11>({{code, m}});
    bits[increment.size() - 1] = '1';
    const Mpeg2Vlc<11> minus = Build<11>({{code, -m}});
    for (int k = 0; k < 2048; ++k) {
      if (plus.entries[k].length) vlc.entries[k] = plus.entries[k];
      if (minus.entries[k].length) vlc.entries[k] = minus.entries[k];
    }
  }
  return vlc;
}

constexpr int kFwd = kMpeg2MbForward, kBwd = kMpeg2MbBackward, kPat = kMpeg2MbPattern, kQ = kMpeg2MbQuant,
              kIntra = kMpeg2MbIntra;

// The level is left out because the walker only tracks scan positions. That is why several rows
// share a run: they are different levels of it.
struct DctCodeRow {
  std::string_view bits;  // without the sign bit
  int run;
};

// Codes shared by both tables: the long ones from eight leading zeros on.
constexpr DctCodeRow kDctLongCodes[] = {
    {"0000000011010", 0},   {"0000000011001", 0},   {"0000000011000", 0},   {"0000000010111", 0},
    {"0000000010110", 1},   {"0000000010101", 1},   {"0000000010100", 2},   {"0000000010011", 3},
    {"0000000010010", 5},   {"0000000010001", 9},   {"0000000010000", 10},  {"0000000011111", 22},
    {"0000000011110", 23},  {"0000000011101", 24},  {"0000000011100", 25},  {"0000000011011", 26},
    {"00000000011111", 0},  {"00000000011110", 0},  {"00000000011101", 0},  {"00000000011100", 0},
    {"00000000011011", 0},  {"00000000011010", 0},  {"00000000011001", 0},  {"00000000011000", 0},
    {"00000000010111", 0},  {"00000000010110", 0},  {"00000000010101", 0},  {"00000000010100", 0},
    {"00000000010011", 0},  {"00000000010010", 0},  {"00000000010001", 0},  {"00000000010000", 0},
    {"000000000011000", 0}, {"000000000010111", 0}, {"000000000010110", 0}, {"000000000010101", 0},
    {"000000000010100", 0}, {"000000000010011", 0}, {"000000000010010", 0}, {"000000000010001", 0},
    {"000000000010000", 0}, {"000000000011111", 1}, {"000000000011110", 1}, {"000000000011101", 1},
    {"000000000011100", 1}, {"000000000011011", 1}, {"000000000011010", 1}, {"000000000011001", 1},
    {"0000000000010011", 1}, {"0000000000010010", 1}, {"0000000000010001", 1}, {"0000000000010000", 1},
    {"0000000000010100", 6}, {"0000000000011010", 11}, {"0000000000011001", 12}, {"0000000000011000", 13},
    {"0000000000010111", 14}, {"0000000000010110", 15}, {"0000000000010101", 16}, {"0000000000011111", 27},
    {"0000000000011110", 28}, {"0000000000011101", 29}, {"0000000000011100", 30}, {"0000000000011011", 31},
};

// Twelve-bit codes (seven leading zeros) of both tables.
constexpr DctCodeRow kDctTwelveBitCodes[] = {
    {"000000011100", 3},  {"000000010010", 4},  {"000000011110", 6},  {"000000010101", 7},
    {"000000010001", 8},  {"000000011111", 17}, {"000000011010", 18}, {"000000011001", 19},
    {"000000010111", 20}, {"000000010110", 21},
};

// '11' is run 0, level 1 as coded after a block's first coefficient; the shorter '1s' form is put
// in by Chain. '10' must stay free for the end of block.
constexpr DctCodeRow kTableZeroCodes[] = {
    {"11", 0},         {"011", 1},        {"0100", 0},       {"0101", 2},       {"00101", 0},
    {"00111", 3},      {"00110", 4},      {"000110", 1},     {"000111", 5},     {"000101", 6},
    {"000100", 7},     {"0000110", 0},    {"0000100", 2},    {"0000111", 8},    {"0000101", 9},
    {"00100110", 0},   {"00100001", 0},   {"00100101", 1},   {"00100100", 3},   {"00100111", 10},
    {"00100011", 11},  {"00100010", 12},  {"00100000", 13},  {"0000001010", 0}, {"0000001100", 1},
    {"0000001011", 2}, {"0000001111", 4}, {"0000001001", 5}, {"0000001110", 14}, {"0000001101", 15},
    {"0000001000", 16}, {"000000011101", 0}, {"000000011000", 0}, {"000000010011", 0}, {"000000010000", 0},
    {"000000011011", 1}, {"000000010100", 2},
};

// No row may start with '0110', the end of block of this table. Run 0 has more short codes here
// than in table zero.
constexpr DctCodeRow kTableOneCodes[] = {
    {"10", 0},         {"010", 1},        {"110", 0},        {"00101", 2},      {"0111", 0},
    {"00111", 3},      {"000110", 4},     {"00110", 1},      {"000111", 5},     {"0000110", 6},
    {"0000100", 7},    {"11100", 0},      {"0000111", 2},    {"0000101", 8},    {"1111000", 9},
    {"11101", 0},      {"000101", 0},     {"1111001", 1},    {"00100110", 3},   {"1111010", 10},
    {"00100001", 11},  {"00100101", 12},  {"00100100", 13},  {"000100", 0},     {"00100111", 1},
    {"11111100", 2},   {"11111101", 4},   {"000000100", 5},  {"000000101", 14}, {"000000111", 15},
    {"0000001101", 16}, {"1111011", 0},   {"1111100", 0},    {"00100011", 0},   {"00100010", 0},
    {"00100000", 1},   {"0000001100", 2}, {"11111010", 0},   {"11111011", 0},   {"11111110", 0},
    {"11111111", 0},
};

// Splits the codes over two tables of 1024 entries, so that codes of up to 16 bits need no table
// of 65536. Codes with six leading zeros go to low, indexed by the ten bits after those zeros; the
// others go to top, indexed by their first ten bits and so at most ten bits long.
void Put(DctVlc& vlc, std::string_view bits, DctCode code, int run) {
  // A coefficient's sign bit counts in the length but not in the key, so both signs share an
  // entry. '011' with run 1 fills top entries 384..511 with length 4.
  const int length = static_cast<int>(bits.size()) + (code == DctCode::kCoefficient ? 1 : 0);
  // substr stops at the end of a shorter string, so a code such as '11' compares unequal and goes
  // to top.
  const bool low = bits.substr(0, 6) == "000000";
  const std::string_view key = low ? bits.substr(6) : bits;
  uint32_t prefix = 0;
  for (char b : key) prefix = prefix << 1 | (b == '1');
  const int free = 10 - static_cast<int>(key.size());
  DctEntry* table = low ? vlc.low : vlc.top;
  for (uint32_t tail = 0; tail < (1u << free); ++tail)
    table[prefix << free | tail] = {code, static_cast<uint8_t>(length), static_cast<uint8_t>(run)};
}

// The code at the start of `window` (its bits left-aligned in twelve) when
// it lies wholly inside its first `available` bits; length 0 otherwise.
DctEntry CodeIn(const DctVlc& vlc, uint32_t window, int available) {
  const uint32_t next16 = window << 4;  // zeros past the window: only codes inside it are taken
  // A value of 0x400 or more has a one among its first six bits, the same split as in Put. Window
  // 0x600 starts with '011': 0x6000 >> 6 is 384, the run 1 entry.
  const DctEntry& e = next16 >= 0x400 ? vlc.top[next16 >> 6] : vlc.low[next16 & 0x3FF];
  // The filled-in zeros may complete a code by chance, so one that needs more bits than the window
  // has is refused. '011' and its sign need four bits; with three available it is left to the next
  // lookup.
  if (e.length == 0 || e.length > available) return {DctCode::kInvalid, 0, 0};
  return e;
}

// Chains every twelve-bit window's codes: from its first bit, coefficient
// codes as long as the next code lies wholly inside the window, an
// end_of_block after them included. With nonIntraFirst the first code is a
// non-intra block's first coefficient, where '1s' is run 0, level ±1.
void Chain(const DctVlc& vlc, bool nonIntraFirst, DctChainEntry (&chains)[4096]) {
  for (uint32_t i = 0; i < 4096; ++i) {
    DctChainEntry& chain = chains[i];
    // From 0x800 on the window starts with a one, which for a first coefficient means '1s': two
    // bits, run 0. This takes the place of both '10' and '11' in the base table.
    const DctEntry first = nonIntraFirst && i >= 0x800 ? DctEntry{DctCode::kCoefficient, 2, 0} : CodeIn(vlc, i, 12);
    switch (first.code) {
      case DctCode::kCoefficient: break;
      case DctCode::kEndOfBlock:
        // Never first in a non-intra block.
        chain = nonIntraFirst ? DctChainEntry::Of(DctChainKind::kInvalid, 0, 0)
                              : DctChainEntry::Of(DctChainKind::kEnd, first.length, 0);
        continue;
      // An escape gets an entry to itself, since its run and level follow as plain bits that the
      // reader must fetch.
      case DctCode::kEscape: chain = DctChainEntry::Of(DctChainKind::kEscape, first.length, 0); continue;
      default:
        // Seven leading zeros: a code longer than the window, or none.
        chain = DctChainEntry::Of(i < 0x20 ? DctChainKind::kLong : DctChainKind::kInvalid, 0, 0);
        continue;
    }
    // In table zero, a window starting '110' '0110' '10' holds run 0, run 1 and the end of block:
    // length 3 + 4 + 2 = 9, advance 1 + 2 = 3, kind kEnd.
    DctChainKind kind = DctChainKind::kCoefficients;
    int length = first.length, advance = first.run + 1;
    for (;;) {
      // The shift brings the next code to the top of the window and the mask drops the bits
      // already used. At length 12 nothing is available, so CodeIn refuses and the chain ends.
      const DctEntry next = CodeIn(vlc, (i << length) & 0xFFF, 12 - length);
      if (next.code == DctCode::kCoefficient) {
        length += next.length;
        advance += next.run + 1;
        continue;
      }
      if (next.code == DctCode::kEndOfBlock) {
        length += next.length;
        kind = DctChainKind::kEnd;
      }
      // An escape, a code that runs out of the window and an invalid one all stop the chain
      // without being counted; the next lookup meets them as its first code.
      break;
    }
    // length is at most 12 here, which keeps it below the 32 that the coefficient loop compares
    // kindAndLength with.
    chain = DctChainEntry::Of(kind, length, advance);
  }
}

// The codes with seven or more leading zeros, by the ten bits after six.
void ChainLong(DctVlc& vlc) {
  // k matches the low ten bits of the reader's 16-bit window, whose upper six are zero by then.
  for (uint32_t k = 0; k < 1024; ++k) {
    const DctEntry& e = vlc.low[k];
    // Codes that fit twelve bits were handled by Chain. The longest here is 16 bits plus its sign,
    // 17 in all: one more than the reader peeks, which works because the sign is dropped unread.
    vlc.longChains[k] = e.code == DctCode::kCoefficient && e.length > 12
                            ? DctChainEntry::Of(DctChainKind::kCoefficients, e.length, e.run + 1)
                            : DctChainEntry::Of(DctChainKind::kInvalid, 0, 0);
  }
}

// withLongRunZero tells whether the shared thirteen-bit codes of run 0 belong to the table. Table
// one leaves out '0000000011010' but keeps '0000000010110', whose run is 1.
template <size_t kN>
DctVlc BuildDct(const DctCodeRow (&codes)[kN], std::string_view endOfBlock, bool withLongRunZero) {
  DctVlc vlc{};
  Put(vlc, "000001", DctCode::kEscape, 0);
  Put(vlc, endOfBlock, DctCode::kEndOfBlock, 0);
  for (const DctCodeRow& row : codes) Put(vlc, row.bits, DctCode::kCoefficient, row.run);
  for (const DctCodeRow& row : kDctTwelveBitCodes) Put(vlc, row.bits, DctCode::kCoefficient, row.run);
  for (const DctCodeRow& row : kDctLongCodes) {
    // Table one codes levels 12..15 of run 0 short; its thirteen-bit slots are free.
    if (!withLongRunZero && row.bits.size() == 13 && row.run == 0) continue;
    Put(vlc, row.bits, DctCode::kCoefficient, row.run);
  }
  // The chains are derived from top and low, so these calls must come after the last Put; a code
  // added later would be missing from them.
  Chain(vlc, false, vlc.chains);
  Chain(vlc, true, vlc.nonIntraChains);
  ChainLong(vlc);
  return vlc;
}

}  // namespace

const Mpeg2Vlc<11>& AddressIncrementVlc() {
  static const Mpeg2Vlc<11> vlc = BuildAddressIncrement();
  return vlc;
}

const Mpeg2Vlc<6>& MacroblockTypeVlc(int pictureCodingType) {
  // All four tables are built at the first call, whichever type it asks for.
  static const Mpeg2Vlc<6> kI = Build<6>({{"1", kIntra}, {"01", kQ | kIntra}});
  static const Mpeg2Vlc<6> kP = Build<6>({{"1", kFwd | kPat},
                                          {"01", kPat},
                                          {"001", kFwd},
                                          {"00011", kIntra},
                                          {"00010", kQ | kFwd | kPat},
                                          {"00001", kQ | kPat},
                                          {"000001", kQ | kIntra}});
  // Every row that is not intra names at least one direction, so a skipped macroblock after it has
  // a prediction to repeat.
  static const Mpeg2Vlc<6> kB = Build<6>({{"10", kFwd | kBwd},
                                          {"11", kFwd | kBwd | kPat},
                                          {"010", kBwd},
                                          {"011", kBwd | kPat},
                                          {"0010", kFwd},
                                          {"0011", kFwd | kPat},
                                          {"00011", kIntra},
                                          {"00010", kQ | kFwd | kBwd | kPat},
                                          {"000011", kQ | kFwd | kPat},
                                          {"000010", kQ | kBwd | kPat},
                                          {"000001", kQ | kIntra}});
  static const Mpeg2Vlc<6> kD = Build<6>({{"1", kIntra}});
  switch (pictureCodingType) {
    case 2: return kP;
    case 3: return kB;
    case 4: return kD;
    default: return kI;
  }
}

const Mpeg2Vlc<11>& MotionCodeVlc() {
  static const Mpeg2Vlc<11> vlc = BuildMotionCode();
  return vlc;
}

// Bit 5 of a value stands for the first block and bit 0 for the sixth: 60 is 111100, the four
// luminance blocks without chrominance. The value 0 has a real nine-bit code, so a missing code
// must be told by its length and not by its value.
const Mpeg2Vlc<9>& CodedBlockPatternVlc() {
  static const Mpeg2Vlc<9> vlc = Build<9>({
      {"111", 60},      {"1101", 4},      {"1100", 8},      {"1011", 16},     {"1010", 32},     {"10011", 12},
      {"10010", 48},    {"10001", 20},    {"10000", 40},    {"01111", 28},    {"01110", 44},    {"01101", 52},
      {"01100", 56},    {"01011", 1},     {"01010", 61},    {"01001", 2},     {"01000", 62},    {"001111", 24},
      {"001110", 36},   {"001101", 3},    {"001100", 63},   {"0010111", 5},   {"0010110", 9},   {"0010101", 17},
      {"0010100", 33},  {"0010011", 6},   {"0010010", 10},  {"0010001", 18},  {"0010000", 34},  {"00011111", 7},
      {"00011110", 11}, {"00011101", 19}, {"00011100", 35}, {"00011011", 13}, {"00011010", 49}, {"00011001", 21},
      {"00011000", 41}, {"00010111", 14}, {"00010110", 50}, {"00010101", 22}, {"00010100", 42}, {"00010011", 15},
      {"00010010", 51}, {"00010001", 23}, {"00010000", 43}, {"00001111", 25}, {"00001110", 37}, {"00001101", 26},
      {"00001100", 38}, {"00001011", 29}, {"00001010", 45}, {"00001001", 53}, {"00001000", 57}, {"00000111", 30},
      {"00000110", 46}, {"00000101", 54}, {"00000100", 58}, {"000000111", 31}, {"000000110", 47},
      {"000000101", 55}, {"000000100", 59}, {"000000011", 27}, {"000000010", 39}, {"000000001", 0},
  });
  return vlc;
}

// The value is the number of differential bits that follow. These codes cover all 512 indexes,
// which is why the block reader uses an entry without testing its length; a removed code would
// break that.
const Mpeg2Vlc<9>& DcSizeLuminanceVlc() {
  static const Mpeg2Vlc<9> vlc = Build<9>({{"100", 0},
                                           {"00", 1},
                                           {"01", 2},
                                           {"101", 3},
                                           {"110", 4},
                                           {"1110", 5},
                                           {"11110", 6},
                                           {"111110", 7},
                                           {"1111110", 8},
                                           {"11111110", 9},
                                           {"111111110", 10},
                                           {"111111111", 11}});
  return vlc;
}

// Complete like the luminance table, but its longest codes have ten bits, so it is indexed by ten.
const Mpeg2Vlc<10>& DcSizeChrominanceVlc() {
  static const Mpeg2Vlc<10> vlc = Build<10>({{"00", 0},
                                             {"01", 1},
                                             {"10", 2},
                                             {"110", 3},
                                             {"1110", 4},
                                             {"11110", 5},
                                             {"111110", 6},
                                             {"1111110", 7},
                                             {"11111110", 8},
                                             {"111111110", 9},
                                             {"1111111110", 10},
                                             {"1111111111", 11}});
  return vlc;
}

// '10' ends a block here. The variant for a first coefficient gives those same bits to '1s', so
// the reader must pick the right chains for each block's first lookup.
const DctVlc& DctTableZero() {
  static const DctVlc vlc = BuildDct(kTableZeroCodes, "10", true);
  return vlc;
}

// Used for intra blocks when intra_vlc_format is set; non-intra blocks stay with table zero.
const DctVlc& DctTableOne() {
  static const DctVlc vlc = BuildDct(kTableOneCodes, "0110", false);
  return vlc;
}

}  // namespace ostrevin
