/*
 * Turns one macroblock record into lines of text. AvcMbInfoText writes the lines that intra and
 * inter macroblocks share, then hands over to the intra or the inter helper according to the intra
 * flag. The helpers append to the same string, and the picture's availability bits travel along so
 * that a missing value can be marked as such. The inter lines end with the vectors, which
 * FormatMvRow formats one block row at a time and which other code can ask for on their own.
 */
#include "mainprog/views/avc/avc_mb_text.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string_view>

#include "mainprog/views/avc/avc_partitions.h"
#include "mainprog/views/names/name_of.h"
#include "mainprog/views/names/syntax_value_names.h"

using namespace avc_records;

namespace {

constexpr std::string_view kNa = "n/a";

// printf's formatting, whose space flag and widths the lines are made of.
[[gnu::format(printf, 2, 3)]] void Append(std::string& text, const char* format, ...) {
  char line[160];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  // vsnprintf returns the length the full text would have had, so it is limited to what the buffer
  // holds: a 200-character result appends 159. A negative return is an error and appends nothing.
  if (n > 0) text.append(line, static_cast<size_t>(std::min<int>(n, sizeof line - 1)));
}

void AppendValue(std::string& text, const char* label, bool known, int64_t value) {
  if (known)
    Append(text, "%s: %lld\n", label, static_cast<long long>(value));
  else
    Append(text, "%s: n/a\n", label);
}

constexpr int kSliceI = 1, kSliceP = 2, kSliceB = 3;

// The name in the parentheses of the second mb_type line.
std::string_view TypeName(const AvcMbInfo& mb, uint32_t available) {
  const bool intra = mb.flags & kAvcMbIntra;
  const bool transform = available & kAvcHasTransform8x8;
  // The two flags alone settle this name, so it is given even when the macroblock kind is not
  // available.
  if (intra && transform && (mb.flags & kAvcMbTransform8x8)) return "I_8x8";
  if (!(available & kAvcHasMbKind)) return "n/a";
  using namespace syntax_names;
  const int64_t t = mb.mb_type;
  const int sliceType = static_cast<int>((mb.flags & kAvcMbSliceTypeMask) >> 8);
  const int64_t intraBase = sliceType == kSliceP ? 5 : sliceType == kSliceB ? 23 : 0;
  // I_NxN is I_4x4 or I_8x8 by the transform flag: unknown without it.
  if (intra && !transform && sliceType != 0 && t == intraBase) return "n/a";
  switch (sliceType) {
    case kSliceI: return NameOf(0, 25, t, AvcIMbTypeNames);
    case kSliceP: return intra ? NameOf(0, 25, t - 5, AvcIMbTypeNames) : NameOf(0, 5, t, AvcPMbTypeNames);
    case kSliceB: return intra ? NameOf(0, 25, t - 23, AvcIMbTypeNames) : NameOf(0, 23, t, AvcBMbTypeNames);
    default: return "unknown";
  }
}

std::string_view Intra4x4Name(int8_t mode) {
  // Padded to 12 characters so that the four columns of the mode table line up.
  static constexpr std::string_view kNames[9] = {"Vert        ", "Horz        ", "DC          ",
                                                  "DiagDwnLeft ", "DiagDwnRight", "VertRight   ",
                                                  "HorzDown    ", "VertLeft    ", "HorzUp      "};
  return mode >= 0 && mode <= 8 ? kNames[mode] : "error";
}

std::string_view Intra16x16Name(uint8_t mode) {
  switch (mode) {
    case 0: return "16x16_Vertical";
    case 1: return "16x16_Horizontal";
    case 2: return "16x16_DC";
    default: return "16x16_Plane";
  }
}

std::string_view SubPartitionName(uint8_t mode) {
  static constexpr std::string_view kNames[5] = {"SubPart_8x8", "SubPart_8x4", "SubPart_4x8", "SubPart_4x4",
                                                  "SubPart_None"};
  return mode <= 4 ? kNames[mode] : "error";
}

std::string_view DirectionName(uint8_t direction) {
  static constexpr std::string_view kNames[5] = {"       ", "Pred_L0", "Pred_L1", "BiPred ", "BDirect"};
  return direction <= 4 ? kNames[direction] : "error";
}

// Bits are numbered 32 to a word, lowest first: k = 48 reads bit 16 of word 1.
int Bit(const AvcMbInfo& mb, int k) { return static_cast<int>((mb.coded_block_bits[k / 32] >> (k % 32)) & 1u); }

void AppendCodedBlockBits(std::string& text, const AvcMbInfo& mb, bool known) {
  if (!known) {
    text += "cbp bits       : n/a\n";
    return;
  }
  auto b = [&](int k) { return Bit(mb, k); };
  // The space flag in "% d" puts a blank before the second bit, setting it apart from the first.
  // The arguments follow the printed pattern, not the bit numbers: 17 and 18 stand in this line
  // although 5 to 16 come below it.
  Append(text, "cbp bits       : %d% d%d%d%d %d %d%d %d %d%d\n", b(0), b(1), b(2), b(3), b(4), b(17), b(32), b(33),
         b(18), b(48), b(49));
  Append(text, "               :   %d%d%d%d   %d%d   %d%d\n", b(5), b(6), b(7), b(8), b(36), b(37), b(52), b(53));
  Append(text, "               :   %d%d%d%d\n", b(9), b(10), b(11), b(12));
  Append(text, "               :   %d%d%d%d\n", b(13), b(14), b(15), b(16));
}

void AppendIntraLines(std::string& text, const AvcMbInfo& mb, uint32_t available) {
  const bool modes = available & kAvcHasIntraModes;
  if (!(available & kAvcHasMbKind)) {
    text += "pmode          : n/a\n";
    text += "ipred          : n/a\n";
  } else if (mb.kind == 9) {
    text += "pmode          : Intra_4x4\n";
    if (!modes) {
      text += "ipred Intra_4x4: n/a\n";
    } else {
      text += "ipred Intra_4x4:\n";
      for (int r = 0; r < 4; ++r) {
        // Rows of the mode array are 6 entries apart and only the first 4 are printed: row 2
        // starts at entry 12.
        const int8_t* row = mb.intra4x4_pred_mode + 6 * r;
        Append(text, " %.*s %.*s %.*s %.*s\n", static_cast<int>(Intra4x4Name(row[0]).size()),
               Intra4x4Name(row[0]).data(), static_cast<int>(Intra4x4Name(row[1]).size()),
               Intra4x4Name(row[1]).data(), static_cast<int>(Intra4x4Name(row[2]).size()),
               Intra4x4Name(row[2]).data(), static_cast<int>(Intra4x4Name(row[3]).size()),
               Intra4x4Name(row[3]).data());
      }
    }
  } else {
    text += "pmode          : Intra_16x16\n";
    text += "ipred          : ";
    text += modes ? Intra16x16Name(mb.intra16x16_pred_mode) : kNa;
    text += "\n";
  }
  // The chroma line is left out altogether, not marked n/a, when the macroblock has no chroma.
  if (!mb.chroma_present) return;
  text += "ipred chroma   : ";
  text += modes ? NameOf(0, 3, mb.intra_chroma_pred_mode, syntax_names::AvcChromaPredNames) : kNa;
  text += "\n";
}

void AppendPair(std::string& text, const char* label, std::string_view a, std::string_view b) {
  Append(text, "%s: %.*s %.*s\n", label, static_cast<int>(a.size()), a.data(), static_cast<int>(b.size()), b.data());
}

void AppendInterLines(std::string& text, const AvcMbInfo& mb, uint32_t available) {
  const bool directions = available & kAvcHasPredDirections;
  if (!(available & kAvcHasPartitions)) {
    text += "pmode          : n/a\n";
  } else if (mb.partition_mode == 0) {
    text += "pmode          : Part_16x16\n";
  } else if (mb.partition_mode == 1) {
    text += "pmode          : Part_16x8\n";
  } else if (mb.partition_mode == 2) {
    text += "pmode          : Part_8x16\n";
  } else if (!(available & kAvcHasMbKind) || mb.kind != 0) {
    // Reached for any mode but 0 to 2, unless the kind is known to be 0; that case writes no pmode
    // line. With the kind unknown the 8x8 details are still printed.
    text += "pmode          : Part_8x8\n";
    if (available & kAvcHasSubPartitions) {
      const uint8_t* s = mb.sub_partition_mode;
      AppendPair(text, "sub_pmode      ", SubPartitionName(s[0]), SubPartitionName(s[1]));
      AppendPair(text, "               ", SubPartitionName(s[2]), SubPartitionName(s[3]));
    } else {
      text += "sub_pmode      : n/a\n";
    }
    if (directions) {
      const uint8_t* d = mb.pred_direction;
      AppendPair(text, "sub_pdir       ", DirectionName(d[0]), DirectionName(d[1]));
      AppendPair(text, "               ", DirectionName(d[2]), DirectionName(d[3]));
    } else {
      text += "sub_pdir       : n/a\n";
    }
  }
  // One block using a list is enough to print all four rows of that list; a list that no block
  // uses gets no line at all.
  bool l0 = false, l1 = false;
  for (int q = 0; q < 4; ++q) {
    if (directions) {
      l0 = l0 || AvcUsesList0(mb.pred_direction[q]);
      l1 = l1 || AvcUsesList1(mb.pred_direction[q]);
    }
  }
  // Without the directions a list shows when any of its blocks is used.
  for (int i = 0; i < 16 && !directions; ++i) {
    l0 = l0 || mb.mv[i].ref_idx != -1;
    l1 = l1 || mb.mv[16 + i].ref_idx != -1;
  }
  // The index must be known for the picture as well as for this macroblock. Otherwise the indices
  // in use print as na while the vectors themselves still appear.
  const bool vectors = available & kAvcHasVectors, refIdx = (available & kAvcHasRefIdx) && !(mb.flags & kAvcMbRefIdxUnknown);
  for (int list = 0; list < 2; ++list) {
    if (!(list == 0 ? l0 : l1)) continue;
    const char* label = list == 0 ? "mvL0           : " : "mvL1           : ";
    text += label;
    if (!vectors) {
      text += "n/a\n";
      continue;
    }
    text += "\n";
    for (int row = 0; row < 4; ++row) text += FormatMvRow(mb.mv, list, row, refIdx);
  }
}

}  // namespace

std::string FormatMvRow(const AvcMotionVector (&vectors)[32], int list, int row, bool refIdxKnown) {
  std::string text;
  for (int k = 0; k < 4; ++k) {
    // Each list takes 16 entries, 4 to a block row: list 1, row 2, k = 3 is entry 16 + 8 + 3 = 27.
    // The mask keeps the index inside the 32 entries even for a list or row out of range.
    const AvcMotionVector& v = vectors[(16 * list + 4 * row + k) & 31];
    const char* end = k == 3 ? "\n" : "|";
    // Tested before refIdxKnown, so a negative index reads -1 even when the indices are not known.
    if (v.ref_idx < 0)
      Append(text, "% 4d,% 4d,% 2d%s", v.x, v.y, -1, end);
    else if (refIdxKnown)
      Append(text, "% 4d,% 4d,% 2d%s", v.x, v.y, v.ref_idx & 31, end);
    else
      Append(text, "% 4d,% 4d,na%s", v.x, v.y, end);
  }
  return text;
}

std::string AvcMbInfoText(const AvcMbInfo& mb, uint32_t available) {
  std::string text;
  const bool intra = mb.flags & kAvcMbIntra;
  Append(text, "position       : %dx%d (%dx%d)\n", mb.column, mb.row, mb.second_column, mb.second_row);
  Append(text, "mb_addr        : %d\n", mb.mb_addr);
  AppendValue(text, "size (in bits) ", available & kAvcHasMbBits, mb.size_bits);
  // mb_type and pmode appear here as raw numbers; the lines with the same labels further down give
  // the names.
  AppendValue(text, "mb_type        ", available & kAvcHasMbKind, mb.mb_type);
  AppendValue(text, "pmode          ", available & kAvcHasPartitions, mb.partition_mode);
  const std::string_view name = TypeName(mb, available);
  Append(text, "mb_type        : %s(%.*s)\n", intra ? "Intra" : "Inter", static_cast<int>(name.size()), name.data());
  AppendValue(text, "slice_number   ", available & kAvcHasSliceNumbers, mb.slice_number);
  AppendValue(text, "transform_8x8  ", available & kAvcHasTransform8x8, (mb.flags & kAvcMbTransform8x8) ? 1 : 0);
  // The bottom flag is read only for field macroblocks; without the field flag the line says frame
  // whatever the bottom flag holds.
  if (!(available & kAvcHasFieldFlags))
    text += "field\\frame    : n/a\n";
  else if (mb.flags & kAvcMbField)
    text += (mb.flags & kAvcMbBottomOfPair) ? "field\\frame    : field bottom\n" : "field\\frame    : field top\n";
  else
    text += "field\\frame    : frame\n";
  AppendCodedBlockBits(text, mb, available & kAvcHasCodedBlockBits);
  AppendValue(text, "quant_param    ", available & kAvcHasQp, mb.qp);
  if (intra)
    AppendIntraLines(text, mb, available);
  else
    AppendInterLines(text, mb, available);
  return text;
}
