/*
 * Shows one HRD record as a block of tree lines. Build inserts the fixed lines from a constant
 * table and keeps their items in table order; Update writes a record's values into those items and
 * resizes the run of lines under the SchedSelIdx loop to the record's schedule count. Update does
 * nothing while the tree is not attached.
 */
#include "mainprog/views/avc/hrd_dumper.h"

#include <fmt/format.h>

#include <algorithm>

#include "mainprog/views/avc/avc_value_shows.h"
#include "mainprog/views/tree/nested_lines.h"

namespace {

using avc_records::AvcHrdRecord;
using namespace syntax_show;

constexpr auto kLines = Nest<AvcHrdRecord>({
    {0, "cpb_cnt_minus1", kElement, nullptr, &avc_show::Pair<&AvcHrdRecord::cpb_cnt_minus1, 1>},
    {0, "bit_rate_scale", kElement, nullptr, &Int<&AvcHrdRecord::bit_rate_scale>},
    {0, "cpb_size_scale", kElement, nullptr, &Int<&AvcHrdRecord::cpb_size_scale>},
    // Shown without a colour of its own: every HRD line is present.
    {0, "for (SchedSelIdx = 0; SchedSelIdx <= cpb_cnt_minus1; SchedSelIdx++) {", kConstruct, nullptr, nullptr},
    {0, "initial_cpb_removal_delay_length_minus1", kElement, nullptr,
     &Int<&AvcHrdRecord::initial_cpb_removal_delay_length_minus1>},
    {0, "cpb_removal_delay_length_minus1", kElement, nullptr, &Int<&AvcHrdRecord::cpb_removal_delay_length_minus1>},
    {0, "dpb_output_delay_length_minus1", kElement, nullptr, &Int<&AvcHrdRecord::dpb_output_delay_length_minus1>},
    {0, "time_offset_length", kElement, nullptr, &Int<&AvcHrdRecord::time_offset_length>},
});
// Found by its text, so lines can be added above it; the text must match the table's exactly, or
// the assert below stops the build.
constexpr int kForSchedules = LineIndex(kLines, "for (SchedSelIdx = 0; SchedSelIdx <= cpb_cnt_minus1; SchedSelIdx++) {");
static_assert(kForSchedules >= 0);

constexpr int kMaxSchedules = 32;  // cpb_cnt_minus1 is at most 31
constexpr const char* kScheduleNames[] = {"bit_rate_value_minus1[{}]", "cpb_size_value_minus1[{}]", "cbr_flag[{}]"};

}  // namespace

void HrdDumper::Build(TreeHandle parent, int index) {
  if (OpenBlock("hrd_parameters", parent, index) == kTreeRoot) return;
  static_assert(std::size(kLines) == std::tuple_size_v<decltype(items_)>);
  BuildLines<AvcHrdRecord>(*this, kLines, items_, OpenBlockItem());
  CloseBlock();
  schedules_.Reset();
  schedules_.Resize(*this, items_[kForSchedules], 0, {});
}

void HrdDumper::Update(const AvcHrdRecord* hrd) {
  if (!hrd || !IsAttached()) return;
  UpdateLines<AvcHrdRecord>(*this, kLines, items_, *hrd);
  // Bounds a damaged count at both ends: -1 or less gives 0 schedules, 0 gives 1, and 31 or more
  // gives 32, so the loop below never reads past schedule 31.
  const int schedules = std::clamp(hrd->cpb_cnt_minus1, -1, kMaxSchedules - 1) + 1;
  schedules_.Resize(*this, items_[kForSchedules], 3 * schedules,
                    [](int i) { return fmt::format(fmt::runtime(kScheduleNames[i % 3]), i / 3); });
  for (int k = 0; k < schedules; ++k) {
    SetInt(schedules_.Entry(3 * k), hrd->bit_rate_value_minus1[k], true);
    SetInt(schedules_.Entry(3 * k + 1), hrd->cpb_size_value_minus1[k], true);
    SetInt(schedules_.Entry(3 * k + 2), hrd->cbr_flag[k], true);
  }
  SetLineColour(schedules_.Closing(), true);
  SetLineColour(ClosingItem(), true);
}
