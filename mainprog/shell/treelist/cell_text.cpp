#include "mainprog/shell/treelist/cell_text.h"

namespace {

// Drops the last character, never half of a surrogate pair.
void DropLastCharacter(QString& text) {
  if (text.isEmpty()) return;
  const bool pair = text.size() >= 2 && text.back().isLowSurrogate() && text.at(text.size() - 2).isHighSurrogate();
  text.chop(pair ? 2 : 1);
}

}  // namespace

QString CutCellText(const QString& text, int cellWidth, const std::function<int(const QString&)>& widthOf) {
  const int limit = cellWidth - 8;
  if (text.isEmpty() || widthOf(text) <= limit) return text;
  // The longest prefix that fits, found by halving rather than by dropping
  // one character at a time, so a very long value costs a few measurements.
  qsizetype fits = 0, tooWide = text.size();
  while (tooWide - fits > 1) {
    const qsizetype mid = fits + (tooWide - fits) / 2;
    if (widthOf(text.left(mid)) <= limit)
      fits = mid;
    else
      tooWide = mid;
  }
  QString cut = text.left(fits);
  if (!cut.isEmpty() && cut.back().isHighSurrogate()) cut.chop(1);
  DropLastCharacter(cut);
  return cut + QStringLiteral("...");
}
