/*
 * Formats one macroblock as text lines, with the type table deciding how many vector lines follow
 * the fixed fields.
 */
#include "mainprog/views/mpeg4/mpeg4_mb_text.h"

#include <fmt/format.h>

#include <iterator>

#include "mainprog/views/mpeg4/mpeg4_mb_types.h"

using mpeg4dec::MacroblockInfo;
using mpeg4dec::MacroblockVector;

namespace {

// Two vectors a line, 0 and 1 above 2 and 3. The label must be 13 characters to line up with the
// blank start of the second line. The width of 4 includes the sign, so -5 prints as -005.
void FourVectors(std::string& out, std::string_view label, const MacroblockVector (&v)[4]) {
  fmt::format_to(std::back_inserter(out), "{}: x:{:04d} y:{:04d} | x:{:04d} y:{:04d}\n", label, v[0].x, v[0].y,
                 v[1].x, v[1].y);
  fmt::format_to(std::back_inserter(out), "             : x:{:04d} y:{:04d} | x:{:04d} y:{:04d}\n", v[2].x, v[2].y,
                 v[3].x, v[3].y);
}

}  // namespace

std::string Mpeg4MbInfoText(const MacroblockInfo& mb, int column, int row) {
  const Mpeg4MbType& type = Mpeg4MbTypeOf(mb.type);
  std::string out;
  auto to = std::back_inserter(out);
  fmt::format_to(to, "position     : {}x{} ({}x{})\n", column, row, 16 * column, 16 * row);
  fmt::format_to(to, "slice        : {}\n", mb.packet_number);
  fmt::format_to(to, "mb_type      : {}\n", type.name);
  fmt::format_to(to, "quantizer    : {}\n", mb.quantiser);
  fmt::format_to(to, "cpb          : {}\n", mb.cbp);
  fmt::format_to(to, "size(in bits): {}\n", mb.bits);
  fmt::format_to(to, "ac pred      : {}\n", mb.ac_pred_flag ? "yes" : "no");
  // A count of 0 prints no vector line, which also covers unknown type codes. No table entry mixes
  // 1 and 4, so forward still comes before backward.
  if (type.forward == 1)
    fmt::format_to(to, "mv forward   : x:{:04d} y:{:04d}\n", mb.forward[0].x, mb.forward[0].y);
  if (type.backward == 1)
    fmt::format_to(to, "mv backward  : x:{:04d} y:{:04d}\n", mb.backward[0].x, mb.backward[0].y);
  if (type.forward == 4) FourVectors(out, "mv forward   ", mb.forward);
  if (type.backward == 4) FourVectors(out, "mv backward  ", mb.backward);
  return out;
}
