/*
 * Shows one GOV header as a block in the syntax tree: the kLines table names four lines and the
 * function that fills each, Build lays them out under a parent, and Update refills them from a
 * decoded frame record.
 */
#include "mainprog/views/mpeg4/gov_dumper.h"

#include <fmt/format.h>

#include "mainprog/views/mpeg4/mpeg4_value_shows.h"
#include "mainprog/views/tree/nested_lines.h"

namespace {

using mpeg4dec::DecodedFrameInfo;
using namespace syntax_show;

constexpr std::string_view kStartCode = "000001B3";

// The time code as coded, named by its hours (bits 13..17), minutes (7..12)
// and seconds (0..5).
void TimeCode(SyntaxTree& tree, TreeHandle item, const DecodedFrameInfo& info, bool present) {
  const uint32_t code = info.gov_time_code;
  // Bit 6, between minutes and seconds, is left out of the name but stays in the number: 8515 =
  // 8192 + 256 + 64 + 3 reads 01:02:03.
  const std::string name = fmt::format("{:02d}:{:02d}:{:02d}", (code >> 13) & 31, (code >> 7) & 63, code & 63);
  tree.SetValueName(item, static_cast<int>(code), name, present);
}

constexpr auto kLines = Nest<DecodedFrameInfo>({
    {0, "group_of_vop_start_code", kElement, nullptr, &mpeg4_show::Fixed<DecodedFrameInfo, kStartCode>},
    {0, "time_code", kElement, nullptr, &TimeCode},
    {0, "closed_gov", kElement, nullptr, &Bool<&DecodedFrameInfo::closed_gov>},
    {0, "broken_link", kElement, nullptr, &Bool<&DecodedFrameInfo::broken_link>},
});

}  // namespace

void GovDumper::Build(TreeHandle parent, int index) {
  if (OpenBlock("Group_of_VideoObjectPlane", parent, index) == kTreeRoot) return;
  // A row added to kLines without a larger items_ stops compiling here.
  static_assert(std::size(kLines) == std::tuple_size_v<decltype(items_)>);
  BuildLines<DecodedFrameInfo>(*this, kLines, items_, OpenBlockItem());
  CloseBlock();
}

void GovDumper::Update(const DecodedFrameInfo* info) {
  if (!info || !IsAttached()) return;
  UpdateLines<DecodedFrameInfo>(*this, kLines, items_, *info);
}
