#pragma once
// Value shows of the MPEG-4 and H.263 header dumps beyond the plain ones of
// syntax_lines.h.

#include <fmt/format.h>

#include <cstdint>
#include <string_view>

#include "mainprog/views/names/name_of.h"
#include "mainprog/views/tree/syntax_lines.h"

namespace mpeg4_show {

// A fixed text, such as a start code.
template <class Record, const std::string_view& Text>
void Fixed(SyntaxTree& tree, TreeHandle item, const Record&, bool present) {
  tree.SetString(item, Text, present);
}

// "%d (name)" from a table, with the text for values outside it.
template <auto Member, const auto& Names, const std::string_view& Fallback>
void NamedOr(SyntaxTree& tree, TreeHandle item, const syntax_show::RecordOf<Member>& record, bool present) {
  const int value = static_cast<int>(record.*Member);
  tree.SetValueName(item, value, NameOf(0, static_cast<int64_t>(Names.size()) - 1, value, Names, Fallback), present);
}

}  // namespace mpeg4_show
