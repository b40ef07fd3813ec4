/*
 * Shows the recovery point fields as a flat block with a fixed set of lines. Build creates them
 * from a constant table, and Update refreshes the same lines through the handles Build stored.
 */
#include "mainprog/views/avc/sei_recovery_point_dumper.h"

#include "mainprog/views/tree/nested_lines.h"

namespace {

using avc_records::AvcSeiRecoveryPoint;
using namespace syntax_show;

// No row has a condition, hence the null fourth column: these fields are in every such message.
constexpr auto kLines = Nest<AvcSeiRecoveryPoint>({
    {0, "recovery_frame_cnt", kElement, nullptr, &Int<&AvcSeiRecoveryPoint::recovery_frame_cnt>},
    {0, "exact_match_flag", kElement, nullptr, &Bool<&AvcSeiRecoveryPoint::exact_match_flag>},
    {0, "broken_link_flag", kElement, nullptr, &Bool<&AvcSeiRecoveryPoint::broken_link_flag>},
    {0, "changing_slice_group_idc", kElement, nullptr, &Int<&AvcSeiRecoveryPoint::changing_slice_group_idc>},
});

}  // namespace

void SeiRecoveryPointDumper::Build(TreeHandle parent, int index) {
  if (OpenBlock("recovery_point", parent, index) == kTreeRoot) return;
  // Handles and rows are paired by position, so a row added to the table needs a larger items_ in
  // the header.
  static_assert(std::size(kLines) == std::tuple_size_v<decltype(items_)>);
  BuildLines<AvcSeiRecoveryPoint>(*this, kLines, items_, OpenBlockItem());
  CloseBlock();
}

void SeiRecoveryPointDumper::Update(const avc_records::AvcSeiRecord& record,
                                    std::span<const avc_records::AvcSpsRecord>) {
  // Without a control there are no lines to write to, so the call is dropped.
  if (!IsAttached()) return;
  UpdateLines<AvcSeiRecoveryPoint>(*this, kLines, items_, record.recovery_point);
}
