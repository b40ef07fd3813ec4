#include "mpeg4dec/engine/output/on_screen_display.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace mpeg4dec {

namespace {

// Glyphs of 5 x 9 samples: x-height from row 2, baseline row 6, descenders
// in rows 7 and 8.
struct Glyph {
  char c;
  // XorGlyph reads five characters of each row; '#' inverts a sample and anything else leaves it
  // alone.
  const char* rows[9];
};

// Holds the characters that the labels, digits and type letters need; any other shows as a gap.
// GlyphOf finds the blank by its index, so adding or removing an entry before it means changing
// that index.
constexpr Glyph kGlyphs[] = {
    {'a', {".....", ".....", ".###.", "....#", ".####", "#...#", ".####", ".....", "....."}},
    {'c', {".....", ".....", ".####", "#....", "#....", "#....", ".####", ".....", "....."}},
    {'d', {"....#", "....#", ".####", "#...#", "#...#", "#...#", ".####", ".....", "....."}},
    {'e', {".....", ".....", ".###.", "#...#", "#####", "#....", ".###.", ".....", "....."}},
    {'f', {"..##.", ".#...", "####.", ".#...", ".#...", ".#...", ".#...", ".....", "....."}},
    {'i', {"..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###.", ".....", "....."}},
    {'k', {"#....", "#....", "#..#.", "#.#..", "##...", "#.#..", "#..#.", ".....", "....."}},
    {'l', {".##..", "..#..", "..#..", "..#..", "..#..", "..#..", ".###.", ".....", "....."}},
    {'m', {".....", ".....", "##.#.", "#.#.#", "#.#.#", "#.#.#", "#.#.#", ".....", "....."}},
    {'p', {".....", ".....", "####.", "#...#", "#...#", "#...#", "####.", "#....", "#...."}},
    {'r', {".....", ".....", "#.##.", "##..#", "#....", "#....", "#....", ".....", "....."}},
    {'s', {".....", ".....", ".####", "#....", ".###.", "....#", "####.", ".....", "....."}},
    {'t', {".#...", ".#...", "####.", ".#...", ".#...", ".#..#", "..##.", ".....", "....."}},
    {'u', {".....", ".....", "#...#", "#...#", "#...#", "#..##", ".##.#", ".....", "....."}},
    {'y', {".....", ".....", "#...#", "#...#", "#...#", ".####", "....#", "#...#", ".###."}},
    {':', {".....", ".....", "..#..", ".....", ".....", "..#..", ".....", ".....", "....."}},
    {' ', {".....", ".....", ".....", ".....", ".....", ".....", ".....", ".....", "....."}},
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###.", ".....", "....."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###.", ".....", "....."}},
    {'2', {".###.", "#...#", "....#", "..##.", ".#...", "#....", "#####", ".....", "....."}},
    {'3', {".###.", "#...#", "....#", "..##.", "....#", "#...#", ".###.", ".....", "....."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#.", ".....", "....."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###.", ".....", "....."}},
    {'6', {".###.", "#....", "#....", "####.", "#...#", "#...#", ".###.", ".....", "....."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#...", ".....", "....."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###.", ".....", "....."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "....#", ".###.", ".....", "....."}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###.", ".....", "....."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#....", ".....", "....."}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####.", ".....", "....."}},
};

const Glyph& GlyphOf(char c) {
  for (const Glyph& g : kGlyphs)
    if (g.c == c) return g;
  return kGlyphs[16];  // blank
}

// XORs glyph `c` with its top-left at (x, y), glyph rows from `firstRow`.
void XorGlyph(uint8_t* luma, ptrdiff_t stride, int32_t x, int32_t y, char c) {
  const Glyph& g = GlyphOf(c);
  for (int r = 0; r < 9; ++r) {
    uint8_t* row = luma + (y + r) * stride + x;
    for (int i = 0; i < 5; ++i)
      if (g.rows[r][i] == '#') row[i] ^= 0xFF;
  }
}

// A label: a 13-row mask of `width` samples, glyphs 6 samples apart from
// mask row 2.
void XorLabel(uint8_t* luma, ptrdiff_t stride, int32_t x, int32_t y, std::string_view text, int32_t width) {
  // A character is drawn only if its five samples end within `width`: the 14 characters of "frames
  // played:" need 13 * 6 + 5 = 83 of 96.
  for (size_t i = 0; i < text.size() && static_cast<int32_t>(i * 6 + 5) <= width; ++i)
    XorGlyph(luma, stride, x + static_cast<int32_t>(i) * 6, y + 2, text[i]);
}

// Digits of a number in 10-row by 6-sample cells.
void XorNumber(uint8_t* luma, ptrdiff_t stride, int32_t x, int32_t y, uint32_t value) {
  char digits[10];
  int n = 0;
  // Runs at least once, so 0 shows as one digit. Digits come out lowest first and are drawn in
  // reverse; ten places hold the largest uint32_t, 4294967295.
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value && n < 10);
  for (int i = 0; i < n; ++i) XorGlyph(luma, stride, x + i * 6, y + 1, digits[n - 1 - i]);
}

// Must agree with XorNumber on the digits drawn, 0 counting as one, since the fit test relies on
// it.
int DigitCount(uint32_t value) {
  int n = 1;
  while (value >= 10) {
    value /= 10;
    ++n;
  }
  return n;
}

}  // namespace

bool OnScreenDisplayFits(int32_t height, ptrdiff_t stride, uint32_t playedCount, uint32_t skippedCount) {
  const int digits = std::max(DigitCount(playedCount), DigitCount(skippedCount));
  // The skipped count starts furthest right, at sample 117, and each digit takes 6, so the longer
  // count sets the need for both: three digits need a stride of 135. A negative stride does not
  // fit.
  return height > 48 && stride >= 117 && stride >= 6 * digits + 117;
}

void DrawOnScreenDisplay(uint8_t* luma, ptrdiff_t stride, int32_t height, uint32_t playedCount,
                         uint32_t skippedCount, int32_t codingType) {
  if (!luma || !OnScreenDisplayFits(height, stride, playedCount, skippedCount)) return;
  XorLabel(luma, stride, 10, 10, "frames played:", 96);
  XorNumber(luma, stride, 110, 10, playedCount);
  XorLabel(luma, stride, 10, 25, "frames skipped:", 103);
  XorNumber(luma, stride, 117, 25, skippedCount);
  if (codingType >= 0 && codingType <= 2) {
    XorLabel(luma, stride, 10, 40, "picture type:", 78);
    // Row 41 sets the letter level with a number placed at row 40, as XorNumber starts one row
    // down. The range test above keeps the index inside the string; for other types the whole line
    // is left out.
    XorGlyph(luma, stride, 93, 41, "IPB"[codingType]);
  }
}

}  // namespace mpeg4dec
