#pragma once
// Value shows of the MPEG-2 dumps beyond the plain ones of syntax_lines.h.

#include <string_view>

#include "mainprog/views/tree/syntax_lines.h"

namespace mpeg2_show {

// A fixed text: start codes and identifiers, as the dump writes them.
template <class Record, const std::string_view& Text>
void Fixed(SyntaxTree& tree, TreeHandle item, const Record&, bool present) {
  tree.SetString(item, Text, present);
}

// A constant marker bit, whatever the record holds.
template <class Record>
void MarkerBit(SyntaxTree& tree, TreeHandle item, const Record&, bool present) {
  tree.SetInt(item, 1, present);
}

}  // namespace mpeg2_show
