/*
 * Shows a buffering period message, whose layout depends on the sequence parameter set it names.
 * Update looks that set up, takes the NAL and VCL HRDs its VUI declares, and colours the fixed
 * lines by which of them exist. It then sizes one run of delay and offset lines per HRD from that
 * HRD's schedule count and fills it from the message's own arrays.
 */
#include "mainprog/views/avc/sei_buffering_period_dumper.h"

#include <fmt/format.h>

#include <algorithm>

#include "mainprog/views/avc/avc_active_sets.h"
#include "mainprog/views/tree/nested_lines.h"

namespace {

using avc_records::AvcHrdRecord;
using avc_records::AvcSeiBufferingPeriod;
using avc_records::AvcSpsRecord;

// The period with the HRDs its set gives it; without a held set none.
struct Period {
  // A reference and borrowed pointers into the SEI record and the set table, so a Period must not
  // outlive the Update call that makes it.
  const AvcSeiBufferingPeriod& bp;
  const AvcHrdRecord* nal;
  const AvcHrdRecord* vcl;
};

bool Nal(const Period& p) { return p.nal != nullptr; }
bool Vcl(const Period& p) { return p.vcl != nullptr; }
void ShowSpsId(SyntaxTree& tree, TreeHandle item, const Period& p, bool present) {
  tree.SetInt(item, p.bp.seq_parameter_set_id, present);
}

constexpr auto kLines = Nest<Period>({
    {0, "seq_parameter_set_id", kElement, nullptr, &ShowSpsId},
    {0, "if (NalHrdBpPresentFlag) {", kConstruct, &Nal, nullptr},
    {1, "for (SchedSelIdx = 0; SchedSelIdx <= cpb_cnt_minus1; SchedSelIdx++) {", kConstruct, &Nal, nullptr},
    {1, "}", kConstruct, &Nal, nullptr},
    {0, "if (VclHrdBpPresentFlag) {", kConstruct, &Vcl, nullptr},
    {1, "for (SchedSelIdx = 0; SchedSelIdx <= cpb_cnt_minus1; SchedSelIdx++) {", kConstruct, &Vcl, nullptr},
    {1, "}", kConstruct, &Vcl, nullptr},
});
// Written as numbers because the two loop lines have the same text, and a lookup by text could not
// tell them apart. Inserting a table line above either one means changing these.
constexpr int kNalLoop = 2;
constexpr int kVclLoop = 5;
static_assert(kLines[kNalLoop].present == &Nal && kLines[kVclLoop].present == &Vcl &&
              kLines[kNalLoop].text == kLines[kVclLoop].text);

constexpr int kMaxSchedules = 32;  // cpb_cnt_minus1 is at most 31

// A missing HRD counts as 0 schedules, which empties its run of lines. A cpb_cnt_minus1 of 0 gives
// 1, and values above 31 are held to 32.
int ScheduleCount(const AvcHrdRecord* hrd) { return hrd ? std::clamp(hrd->cpb_cnt_minus1, -1, kMaxSchedules - 1) + 1 : 0; }

}  // namespace

void SeiBufferingPeriodDumper::Build(TreeHandle parent, int index) {
  if (OpenBlock("buffering_period", parent, index) == kTreeRoot) return;
  static_assert(std::size(kLines) == std::tuple_size_v<decltype(items_)>);
  BuildLines<Period>(*this, kLines, items_, OpenBlockItem());
  CloseBlock();
  // The old entries belonged to the previous block; the next Update creates new ones under the new
  // loop items.
  for (DynamicLines& lines : schedules_) lines.Reset();
}

void SeiBufferingPeriodDumper::Update(const avc_records::AvcSeiRecord& record,
                                      std::span<const AvcSpsRecord> spsTable) {
  if (!IsAttached()) return;
  const AvcSeiBufferingPeriod& bp = record.buffering_period;
  const AvcSpsRecord* sps = avc_sets::ValidAt(spsTable, bp.seq_parameter_set_id);
  // The HRD flags are looked at only when the set is held and has a VUI; otherwise both pointers
  // stay null and both blocks show as absent.
  const bool vui = sps && sps->vui_parameters_present_flag;
  const Period period{bp, vui && sps->vui.nal_hrd_parameters_present_flag ? &sps->vui.nal_hrd : nullptr,
                      vui && sps->vui.vcl_hrd_parameters_present_flag ? &sps->vui.vcl_hrd : nullptr};
  UpdateLines<Period>(*this, kLines, items_, period);

  // Pairs each HRD with its delay arrays and loop line, so one loop body serves both; the order,
  // NAL then VCL, is also that of schedules_.
  const struct {
    const AvcHrdRecord* hrd;
    const int32_t* delay;
    const int32_t* offset;
    int loop;
  } blocks[2] = {{period.nal, bp.nal_initial_cpb_removal_delay, bp.nal_initial_cpb_removal_delay_offset, kNalLoop},
                 {period.vcl, bp.vcl_initial_cpb_removal_delay, bp.vcl_initial_cpb_removal_delay_offset, kVclLoop}};
  for (size_t b = 0; b < 2; ++b) {
    DynamicLines& lines = schedules_[b];
    const int schedules = ScheduleCount(blocks[b].hrd);
    lines.Resize(*this, items_[static_cast<size_t>(blocks[b].loop)], 2 * schedules, [](int i) {
      return fmt::format(fmt::runtime(i % 2 ? "initial_cpb_removal_delay_offset[{:02d}]" : "initial_cpb_removal_delay[{:02d}]"),
                         i / 2);
    });
    for (int k = 0; k < schedules; ++k) {
      SetInt(lines.Entry(2 * k), blocks[b].delay[k], true);
      SetInt(lines.Entry(2 * k + 1), blocks[b].offset[k], true);
    }
    // Coloured by the HRD's presence, not by the schedule count, so it agrees with the loop line
    // above it.
    SetLineColour(lines.Closing(), blocks[b].hrd != nullptr);
  }
}
