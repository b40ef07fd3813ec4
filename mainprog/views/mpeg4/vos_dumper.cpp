/*
 * Shows the start code and the profile and level of a visual object sequence as two tree lines.
 * Build() creates them from a small table, and Update() fills them from the whole frame record,
 * which holds the indication directly.
 */
#include "mainprog/views/mpeg4/vos_dumper.h"

#include <fmt/format.h>

#include "mainprog/views/mpeg4/mpeg4_value_shows.h"
#include "mainprog/views/names/syntax_value_names.h"
#include "mainprog/views/tree/nested_lines.h"

namespace {

using mpeg4dec::DecodedFrameInfo;

constexpr std::string_view kStartCode = "000001B0";

// Looks the code up over the full byte range, 0 to 255, and joins both names with a slash, as in
// Advanced Simple Profile/Level 5 for 0xF5.
void ProfileLevel(SyntaxTree& tree, TreeHandle item, const DecodedFrameInfo& info, bool present) {
  const int value = info.profile_and_level_indication;
  const ProfileLevelName names = NameOf(0, 255, value, syntax_names::Mpeg4ProfileLevelNames);
  tree.SetValueName(item, value, fmt::format("{}/{}", names.profile, names.level), present);
}

constexpr auto kLines = Nest<DecodedFrameInfo>({
    {0, "visual_object_sequence_start_code", kElement, nullptr, &mpeg4_show::Fixed<DecodedFrameInfo, kStartCode>},
    {0, "profile_and_level_indication", kElement, nullptr, &ProfileLevel},
});

}  // namespace

void VosDumper::Build(TreeHandle parent, int index) {
  if (OpenBlock("VisualObjectSequence", parent, index) == kTreeRoot) return;
  static_assert(std::size(kLines) == std::tuple_size_v<decltype(items_)>);
  BuildLines<DecodedFrameInfo>(*this, kLines, items_, OpenBlockItem());
  CloseBlock();
}

void VosDumper::Update(const DecodedFrameInfo* info) {
  if (!info || !IsAttached()) return;
  UpdateLines<DecodedFrameInfo>(*this, kLines, items_, *info);
}
