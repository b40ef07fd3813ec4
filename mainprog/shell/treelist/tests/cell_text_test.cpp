/*
 * Runs CutCellText with a made-up ruler of ten pixels a character, so the expected cuts can be
 * worked out by hand without a font. A table of cases checks the resulting text, and a separate
 * test counts how often the ruler is called.
 */
#include "mainprog/shell/treelist/cell_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Ten pixels a character: cell 38 leaves 30 pixels, three characters.
int TenPixelsEach(const QString& s) { return static_cast<int>(s.size()) * 10; }

struct CutCase {
  const char* label;
  QString text;
  int cellWidth;
  QString shown;
};

class CellText : public ::testing::TestWithParam<CutCase> {};

TEST_P(CellText, CutsTextWiderThanTheCellLessEight) {
  const QString shown = CutCellText(GetParam().text, GetParam().cellWidth, TenPixelsEach);
  EXPECT_EQ(shown.toStdString(), GetParam().shown.toStdString());
}

// "abcd" in 38 pixels has a limit of 30: three characters fit and one more goes, giving "ab...".
// The surrogate pair counts as two characters for the ruler but is dropped as one.
INSTANTIATE_TEST_SUITE_P(
    Cases, CellText,
    ::testing::Values(CutCase{"Fits", "abc", 38, "abc"}, CutCase{"OneCharacterTooWide", "abcd", 38, "ab..."},
                      CutCase{"Empty", "", 38, ""}, CutCase{"MuchTooWide", "abcdefghij", 58, "abcd..."},
                      CutCase{"CellNarrowerThanItsMargin", "abc", 5, "..."},
                      CutCase{"OneCharacterLeftGoesToo", "ab", 18, "..."},
                      CutCase{"SurrogatePairKeptWhole", QString::fromUtf8("a\xF0\x9F\x98\x80" "bcd"), 38, "a..."}),
    [](const auto& info) { return std::string(info.param.label); });

// A limit of 200 pixels fits 20 characters, less one makes 19. Halving 10000 takes at most 14
// measurements after the first.
TEST(CellText, AVeryLongValueNeedsFewMeasurements) {
  const QString value(10000, QChar('v'));
  int measurements = 0;
  const QString shown = CutCellText(value, 208, [&](const QString& s) {
    ++measurements;
    return TenPixelsEach(s);
  });
  EXPECT_EQ(shown.toStdString(), std::string(19, 'v') + "...");
  EXPECT_LT(measurements, 20);
}

}  // namespace
