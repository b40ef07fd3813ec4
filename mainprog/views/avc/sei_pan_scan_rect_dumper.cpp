/*
 * Shows a pan-scan message as a fixed set of lines plus a run of offset lines under the loop line.
 * Build makes the fixed lines from a constant table and starts with no offset lines. Update feeds
 * the record through the same table, then resizes the run to four lines per rectangle and fills
 * it. Build has to come first, because Update hangs the run on a handle that Build stored in
 * items_.
 */
#include "mainprog/views/avc/sei_pan_scan_rect_dumper.h"

#include <fmt/format.h>

#include <algorithm>

#include "mainprog/views/tree/nested_lines.h"

namespace {

using avc_records::AvcSeiPanScanRect;
using namespace syntax_show;

constexpr int kMaxRectangles = 3;

bool NotCancelled(const AvcSeiPanScanRect& p) { return p.pan_scan_rect_cancel_flag == 0; }

constexpr auto kLines = Nest<AvcSeiPanScanRect>({
    {0, "pan_scan_rect_id", kElement, nullptr, &Int<&AvcSeiPanScanRect::pan_scan_rect_id>},
    {0, "pan_scan_rect_cancel_flag", kElement, nullptr, &Bool<&AvcSeiPanScanRect::pan_scan_rect_cancel_flag>},
    {0, "if (!pan_scan_rect_cancel_flag) {", kConstruct, &NotCancelled, nullptr},
    {1, "pan_scan_cnt_minus1", kElement, &NotCancelled, &Int<&AvcSeiPanScanRect::pan_scan_cnt_minus1>},
    {1, "for (i = 0; i <= pan_scan_cnt_minus1; i++) {", kConstruct, &NotCancelled, nullptr},
    {1, "pan_scan_rect_repetition_period", kElement, &NotCancelled,
     &Int<&AvcSeiPanScanRect::pan_scan_rect_repetition_period>},
    {1, "}", kConstruct, &NotCancelled, nullptr},
});
constexpr int kRectangleLoop = LineIndex(kLines, "for (i = 0; i <= pan_scan_cnt_minus1; i++) {");
// The loop row is found by its text, so an edit to the table that loses the match stops the build
// here instead of giving Update a negative index into items_.
static_assert(kRectangleLoop >= 0);

// The order left, right, top, bottom is repeated by the offsets 0 to 3 in Update; change both
// together.
constexpr const char* kOffsetNames[] = {"pan_scan_rect_left_offset[{}]", "pan_scan_rect_right_offset[{}]",
                                        "pan_scan_rect_top_offset[{}]", "pan_scan_rect_bottom_offset[{}]"};

}  // namespace

void SeiPanScanRectDumper::Build(TreeHandle parent, int index) {
  if (OpenBlock("pan_scan_rect", parent, index) == kTreeRoot) return;
  static_assert(std::size(kLines) == std::tuple_size_v<decltype(items_)>);
  BuildLines<AvcSeiPanScanRect>(*this, kLines, items_, OpenBlockItem());
  CloseBlock();
  rectangles_.Reset();
}

void SeiPanScanRectDumper::Update(const avc_records::AvcSeiRecord& record,
                                  std::span<const avc_records::AvcSpsRecord>) {
  if (!IsAttached()) return;
  const AvcSeiPanScanRect& p = record.pan_scan_rect;
  UpdateLines<AvcSeiPanScanRect>(*this, kLines, items_, p);
  // The record has room for three rectangles, as many as the syntax allows.
  const bool shown = NotCancelled(p);
  // A count outside the record's array is clamped before it is used as an index: 7 becomes 2 and
  // gives three rectangles, -1 becomes 0 and gives one. A cancelled message gives none, so its
  // offset lines go.
  const int rectangles = shown ? std::clamp(p.pan_scan_cnt_minus1, 0, kMaxRectangles - 1) + 1 : 0;
  rectangles_.Resize(*this, items_[kRectangleLoop], 4 * rectangles,
                     [](int i) { return fmt::format(fmt::runtime(kOffsetNames[i % 4]), i / 4); });
  for (int i = 0; i < rectangles; ++i) {
    const AvcSeiPanScanRect::Rect& r = p.rect[i];
    SetInt(rectangles_.Entry(4 * i), r.left_offset, true);
    SetInt(rectangles_.Entry(4 * i + 1), r.right_offset, true);
    SetInt(rectangles_.Entry(4 * i + 2), r.top_offset, true);
    SetInt(rectangles_.Entry(4 * i + 3), r.bottom_offset, true);
  }
  SetLineColour(rectangles_.Closing(), shown);
}
