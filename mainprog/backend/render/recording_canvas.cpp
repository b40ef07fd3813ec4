/*
 * Turns each drawing call into one line of text and appends it to `calls_`, in the order the calls
 * come. Nothing is checked, merged or carried over between calls: setting the same pen twice gives
 * two lines, and a RestoreSelection is recorded even without a matching save.
 */
#include "mainprog/backend/render/recording_canvas.h"

#include <fmt/format.h>

// COLORREF keeps red in its lowest byte, so pure red, RGB(255, 0, 0), reads 0000ff and pure blue
// ff0000.
void RecordingCanvas::SetPen(COLORREF colour, int width) { calls_.push_back(fmt::format("SetPen {:06x} {}", colour, width)); }
void RecordingCanvas::SetNullPen() { calls_.push_back("SetNullPen"); }
void RecordingCanvas::SetBrush(COLORREF colour) { calls_.push_back(fmt::format("SetBrush {:06x}", colour)); }
void RecordingCanvas::SetNullBrush() { calls_.push_back("SetNullBrush"); }
void RecordingCanvas::SetXorPen(bool on) { calls_.push_back(fmt::format("SetXorPen {}", int(on))); }
void RecordingCanvas::SaveSelection() { calls_.push_back("SaveSelection"); }
void RecordingCanvas::RestoreSelection() { calls_.push_back("RestoreSelection"); }
void RecordingCanvas::FillRect(const RECT& r, COLORREF colour) {
  calls_.push_back(fmt::format("FillRect {} {} {} {} {:06x}", r.left, r.top, r.right, r.bottom, colour));
}
void RecordingCanvas::Rectangle(int left, int top, int right, int bottom) {
  calls_.push_back(fmt::format("Rectangle {} {} {} {}", left, top, right, bottom));
}
void RecordingCanvas::Ellipse(int left, int top, int right, int bottom) {
  calls_.push_back(fmt::format("Ellipse {} {} {} {}", left, top, right, bottom));
}
void RecordingCanvas::Pie(int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) {
  calls_.push_back(fmt::format("Pie {} {} {} {} {} {} {} {}", left, top, right, bottom, x1, y1, x2, y2));
}
void RecordingCanvas::MoveTo(int x, int y) { calls_.push_back(fmt::format("MoveTo {} {}", x, y)); }
void RecordingCanvas::LineTo(int x, int y) { calls_.push_back(fmt::format("LineTo {} {}", x, y)); }
void RecordingCanvas::Polyline(const CanvasPoint* points, int count) {
  std::string call = "Polyline";
  // Points (1, 2) and (3, 4) give "Polyline 1,2 3,4"; with a count of zero the bare word is
  // recorded and `points` is not read.
  for (int i = 0; i < count; ++i) call += fmt::format(" {},{}", points[i].x, points[i].y);
  calls_.push_back(std::move(call));
}
void RecordingCanvas::SetTextColor(COLORREF colour) { calls_.push_back(fmt::format("SetTextColor {:06x}", colour)); }
void RecordingCanvas::SetTransparentBackground(bool on) {
  calls_.push_back(fmt::format("SetTransparentBackground {}", int(on)));
}
void RecordingCanvas::SetBackgroundColor(COLORREF colour) {
  calls_.push_back(fmt::format("SetBackgroundColor {:06x}", colour));
}
// The enumerator's number is written, so reordering CanvasFont changes the recorded lines.
void RecordingCanvas::SelectFont(CanvasFont font) { calls_.push_back(fmt::format("SelectFont {}", int(font))); }
void RecordingCanvas::DrawText(std::string_view text, const RECT& r, uint32_t flags) {
  // The text stands between quotes unescaped; the flags are hex without a prefix, so 0x25 reads
  // 25.
  calls_.push_back(fmt::format("DrawText \"{}\" {} {} {} {} {:x}", text, r.left, r.top, r.right, r.bottom, flags));
}
