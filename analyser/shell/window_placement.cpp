/*
 * Keeps the main window's outer rectangle in the registry between runs and makes it usable again.
 * SaveWindowPlacement writes four edges as text and LoadWindowEdges reads them back over the
 * defaults. RestoredRect then turns edges into a rectangle, and PlaceOnScreen fits a rectangle to
 * a screen area.
 */
#include "analyser/shell/window_placement.h"

#include <QWidget>
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include "platform/registry/registry.h"

namespace {

// A stored value read as a decimal number the way the C library reads one:
// leading blanks and a sign, then the digits up to the first other
// character (none gives 0). Out-of-range text keeps the default.
int ParseEdge(const std::string& text, int fallback) {
  size_t start = text.find_first_not_of(" \t");
  if (start == std::string::npos) return 0;
  const char* first = text.c_str() + start;
  // from_chars accepts a minus sign but no plus, so the plus is stepped over.
  if (*first == '+') ++first;
  int value = 0;
  auto [end, error] = std::from_chars(first, text.c_str() + text.size(), value);
  if (error == std::errc::result_out_of_range) return fallback;
  // "12px" gives 12 and "px" gives 0.
  return end == first ? 0 : value;
}

}  // namespace

QRect RestoredRect(const WindowEdges& e) {
  if (e.right < 100 || e.bottom < 100) return QRect(0, 0, 1000, 700);
  auto extent = [](int a, int b) {
    // Subtracted in 64 bits, since two int edges can lie further apart than an int holds. Left
    // 1200 and right 200 give a width of 1000, as the swapped edges would.
    return static_cast<int>(std::min<int64_t>(std::abs(int64_t(b) - a), QWIDGETSIZE_MAX));
  };
  return QRect(e.left, e.top, extent(e.left, e.right), extent(e.top, e.bottom));
}

QRect PlaceOnScreen(const QRect& outer, const QRect& available, const QSize& minimum) {
  if (!available.isValid()) return outer;
  // One axis: the extent fits the screen's, then the start keeps it inside.
  auto place = [](int start, int extent, int screenStart, int screenExtent, int least) {
    extent = std::max(std::min(extent, screenExtent), least);
    // The furthest start at which the extent still ends on the screen. On a screen from 0 to 1920,
    // a window 1000 wide stored at 1800 has its last start at 920 and moves there.
    const int64_t last = int64_t(screenStart) + screenExtent - extent;
    // The screen's start is applied last, so it wins when the minimum size is larger than the
    // screen and `last` lies before it.
    const int64_t placed = std::max<int64_t>(screenStart, std::min<int64_t>(start, last));
    return std::pair<int, int>(static_cast<int>(placed), extent);
  };
  const auto [x, width] = place(outer.x(), outer.width(), available.x(), available.width(), minimum.width());
  const auto [y, height] = place(outer.y(), outer.height(), available.y(), available.height(), minimum.height());
  return QRect(x, y, width, height);
}

WindowEdges LoadWindowEdges() {
  WindowEdges edges;
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, kWindowPlacementKey, &key) != ERROR_SUCCESS) return edges;
  // Each value is taken by its exact name.
  std::string name;
  DWORD type = 0;
  BYTE data[260];
  for (DWORD index = 0;; ++index) {
    // Set anew each time round, because the call replaces it with the length of the value it read.
    DWORD size = sizeof data;
    LONG result = RegEnumValue(key, index, &name, &type, data, &size);
    // A value too long for the buffer is passed over, and the loop goes on to the next index.
    if (result == ERROR_MORE_DATA) continue;
    if (result != ERROR_SUCCESS) break;
    if (type != REG_SZ) continue;
    std::string text(reinterpret_cast<const char*>(data), size);
    // Drops the stored terminator and whatever follows it; text without one is kept whole.
    text = text.substr(0, text.find('\0'));
    if (name == "Top") edges.top = ParseEdge(text, edges.top);
    else if (name == "Left") edges.left = ParseEdge(text, edges.left);
    else if (name == "Right") edges.right = ParseEdge(text, edges.right);
    else if (name == "Bottom") edges.bottom = ParseEdge(text, edges.bottom);
  }
  RegCloseKey(key);
  return edges;
}

bool SaveWindowPlacement(const QRect& outer) {
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, kWindowPlacementKey, &key) != ERROR_SUCCESS) return false;
  // The exact decimal text: no fixed-size buffer cuts "-2147483648" short.
  const std::pair<const char*, int> values[] = {{"Top", outer.top()},
                                                {"Left", outer.left()},
                                                {"Right", outer.left() + outer.width()},
                                                {"Bottom", outer.top() + outer.height()}};
  bool written = true;
  for (const auto& [name, value] : values) {
    std::string text = std::to_string(value);
    // &= does not short-circuit, so the remaining edges are still written after one fails. The
    // size counts the terminating NUL.
    written &= RegSetValueEx(key, name, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
  }
  RegCloseKey(key);
  return written;
}
