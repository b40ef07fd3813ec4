/*
 * Builds the text in one string, from the position down to the vectors. MotionOf turns the mode
 * bits and picture structure into a motion type, which decides both the name printed and how many
 * vectors follow. The record's numbers are printed without range checks.
 */
#include "mainprog/views/mpeg2/mpeg2_mb_text.h"

#include <fmt/format.h>

#include <cstdint>

#include "mainprog/views/mpeg2/mpeg2_motion_type.h"

using namespace mpeg2_records;

namespace {

std::string TypeOf(int32_t modes) {
  // The order of tests matters: a skipped macroblock is named so whatever its other flags say, and
  // an intra one never lists pattern or directions.
  if (modes & kMpeg2MbSkipped) return "Inter skip";
  if (modes & kMpeg2MbIntra) return modes & kMpeg2MbQuant ? "Intra Quant" : "Intra";
  std::string type = "Inter ";
  if (modes & kMpeg2MbQuant) type += "Quant ";
  if (modes & kMpeg2MbPattern) type += "Pattern ";
  if (modes & kMpeg2MbBackward) type += "Backward ";
  if (modes & kMpeg2MbForward) type += "Forward ";
  return type;
}

std::string_view MotionName(Mpeg2Motion motion) {
  switch (motion) {
    case Mpeg2Motion::kPair: return "MC_FIELD";
    case Mpeg2Motion::kSingle: return "MC_FRAME";
    case Mpeg2Motion::kDualPrime: return "MC_DMV";
    case Mpeg2Motion::kNone: break;
  }
  return "MC_ZERO";
}

void AppendVector(std::string& text, std::string_view label, const int32_t (&v)[2]) {
  // The width of four counts the sign, so 5 prints as 0005 and -5 as -005.
  fmt::format_to(std::back_inserter(text), "{}: x:{:04d} y:{:04d}\n", label, v[0], v[1]);
}

}  // namespace

std::string Mpeg2MbInfoText(const Mpeg2MbInfo& mb, int column, int row, int width, bool framePicture) {
  std::string text;
  auto out = std::back_inserter(text);
  // Column 3, row 2 in a table 45 wide prints 3x2 (48x32) [93]: macroblocks, pixels, then the
  // index 3 + 2 × 45.
  fmt::format_to(out, "position          : {}x{} ({}x{}) [{}]\n", column, row, 16 * int64_t{column},
                 16 * int64_t{row}, column + int64_t{row} * width);
  fmt::format_to(out, "mb_type           : {}\n", TypeOf(mb.modes));
  fmt::format_to(out, "quantizer         : {}\n", mb.quantiser);
  // In 64 bits: a broken record's parts may not fit 32.
  const int64_t residual = int64_t{mb.size_bits} - mb.mv_bits - mb.mode_bits - mb.quantiser_bits;
  // The last figure is what the named parts leave over: 120 bits with 30, 8 and 5 taken out leave
  // 77.
  fmt::format_to(out,
                 "size mb (in bits) : {}\n     mode         : {}\n     quant        : {}\n"
                 "     mv           : {}\n     resudual     : {}\n",
                 mb.size_bits, mb.mode_bits, mb.quantiser_bits, mb.mv_bits, residual);
  const int32_t cbp = mb.coded_block_pattern;
  // Bits are printed from the highest down, four and then two: 50 gives 1100 10 (50).
  fmt::format_to(out, "cbp               : {}{}{}{} {}{} ({})\n", (cbp >> 5) & 1, (cbp >> 4) & 1, (cbp >> 3) & 1,
                 (cbp >> 2) & 1, (cbp >> 1) & 1, cbp & 1, cbp);
  const Mpeg2Motion motion = MotionOf(mb.modes, framePicture);
  fmt::format_to(out, "motion type       : {}\n", MotionName(motion));
  const bool forward = mb.modes & kMpeg2MbForward, backward = mb.modes & kMpeg2MbBackward;
  // A vector is printed only when its direction flag is set, so values left in unused fields do
  // not show.
  switch (motion) {
    case Mpeg2Motion::kSingle:
      if (forward) AppendVector(text, "mv forward        ", mb.forward);
      if (backward) AppendVector(text, "mv backward       ", mb.backward);
      break;
    case Mpeg2Motion::kPair:
      if (forward) {
        AppendVector(text, "mv forward (top)  ", mb.forward);
        AppendVector(text, "           (bot)  ", mb.forward_bottom);
      }
      if (backward) {
        AppendVector(text, "mv backward(top)  ", mb.backward);
        AppendVector(text, "           (bot)  ", mb.backward_bottom);
      }
      break;
    case Mpeg2Motion::kDualPrime:
      if (forward) {
        AppendVector(text, "mv forward (top)  ", mb.forward);
        AppendVector(text, "           (bot)  ", mb.forward);
      }
      break;
    case Mpeg2Motion::kNone: break;
  }
  return text;
}
