#pragma once
// A dumper's lines described once, as data: text, construct or element, the
// line it sits under, when it is present and how its value is shown. Build
// and Update both walk the same table, so no line text is spelled twice.
//
//   constexpr SyntaxLine<Hdr> kLines[] = {
//       {"cropping_flag", kElement, kInBlock, nullptr, &ShowBool<&Hdr::cropping>},
//       {"if (cropping_flag) {", kConstruct, kInBlock, &Cropping, nullptr},
//       {"crop_left", kElement, 1, &Cropping, &ShowInt<&Hdr::crop_left>},
//       {"}", kConstruct, 1, &Cropping, nullptr},
//   };

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "mainprog/views/names/name_of.h"
#include "mainprog/views/tree/syntax_tree.h"

constexpr bool kConstruct = true;
constexpr bool kElement = false;
constexpr int kInBlock = -1;  // the line sits directly under the block's first line

template <class Record>
struct SyntaxLine {
  std::string_view text;
  bool structural;
  int parent;  // index of an earlier line of the same table, or kInBlock
  // Whether the current header carries the line; nullptr: always.
  bool (*present)(const Record&);
  // Shows the element's value; nullptr for construct lines, which only take
  // the present or absent colour.
  void (*show)(SyntaxTree&, TreeHandle, const Record&, bool present);
};

// Inserts the lines under `block`, keeping each line's item in `items`
// (as many as there are lines). Nothing is inserted while detached.
template <class Record>
void BuildLines(SyntaxTree& tree, std::span<const SyntaxLine<Record>> lines, std::span<TreeHandle> items,
                TreeHandle block) {
  for (size_t i = 0; i < lines.size() && i < items.size(); ++i) {
    const SyntaxLine<Record>& line = lines[i];
    const bool nested = line.parent >= 0 && static_cast<size_t>(line.parent) < i;
    tree.AddChild(items[i], line.text, nested ? items[static_cast<size_t>(line.parent)] : block, line.structural);
  }
}

// Refreshes every line's value and colour from `record`.
template <class Record>
void UpdateLines(SyntaxTree& tree, std::span<const SyntaxLine<Record>> lines, std::span<const TreeHandle> items,
                 const Record& record) {
  for (size_t i = 0; i < lines.size() && i < items.size(); ++i) {
    const SyntaxLine<Record>& line = lines[i];
    const bool present = !line.present || line.present(record);
    if (line.show)
      line.show(tree, items[i], record, present);
    else
      tree.SetLineColour(items[i], present);
  }
}

// Value shows for record fields, usable as SyntaxLine::show.
namespace syntax_show {

template <class T>
struct MemberOf;
template <class C, class V>
struct MemberOf<V C::*> {
  using Class = C;
};
template <auto Member>
using RecordOf = typename MemberOf<decltype(Member)>::Class;

template <auto Member>
void Int(SyntaxTree& tree, TreeHandle item, const RecordOf<Member>& record, bool present) {
  tree.SetInt(item, static_cast<int>(record.*Member), present);
}

template <auto Member>
void Bool(SyntaxTree& tree, TreeHandle item, const RecordOf<Member>& record, bool present) {
  tree.SetBool(item, static_cast<int>(record.*Member), present);
}

// "%d (%d)" with the value plus `Offset` (bit_depth_luma_minus8 → "0 (8)").
template <auto Member, int Offset>
void IntPlus(SyntaxTree& tree, TreeHandle item, const RecordOf<Member>& record, bool present) {
  const int value = static_cast<int>(record.*Member);
  tree.SetIntPair(item, value, value + Offset, present);
}

// "%d (name)" from a whole table of names.
template <auto Member, const auto& Names>
void Named(SyntaxTree& tree, TreeHandle item, const RecordOf<Member>& record, bool present) {
  const int value = static_cast<int>(record.*Member);
  tree.SetValueName(item, value, NameOf(0, static_cast<int64_t>(Names.size()) - 1, value, Names), present);
}

}  // namespace syntax_show
