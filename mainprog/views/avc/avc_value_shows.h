#pragma once
// Value shows of the H.264 dumps beyond the plain ones of syntax_lines.h.
// Derived values are computed in 64 bits, so no record, however broken,
// overflows them.

#include <fmt/format.h>

#include <cstdint>
#include <string_view>

#include "mainprog/views/tree/syntax_lines.h"

namespace avc_show {

// "%d (%d)": the value and (value + Add) * Mul.
template <auto Member, int Add, int Mul = 1>
void Pair(SyntaxTree& tree, TreeHandle item, const syntax_show::RecordOf<Member>& record, bool present) {
  const int64_t value = record.*Member;
  tree.SetString(item, present ? fmt::format("{} ({})", value, (value + Add) * Mul) : std::string(), present);
}

// "%d (name)" with one name for zero and one for any other value
// ("0 (CAVLC)", "1 (field)").
template <auto Member, const std::string_view& IfZero, const std::string_view& IfSet>
void FlagNamed(SyntaxTree& tree, TreeHandle item, const syntax_show::RecordOf<Member>& record, bool present) {
  const int value = static_cast<int>(record.*Member);
  tree.SetValueName(item, value, value ? IfSet : IfZero, present);
}

}  // namespace avc_show
