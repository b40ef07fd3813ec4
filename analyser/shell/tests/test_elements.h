#pragma once
// Small syntax elements for the shell's tests: a title line and, while open,
// numbered field lines, like the real descriptions whose details show only
// when the element is opened.

#include <memory>
#include <string>
#include <vector>

#include "analyser/model/element_store.h"
#include "analyser/model/text_format.h"

namespace shell_test {

class TestElement : public CSyntaxElement {
 public:
  TestElement(int64_t position, int lines, int32_t kind = kKindTSPacket, std::string title = "Test Element",
              COLORREF colour = element_colour::kTransport)
      : CSyntaxElement(position), lines_(lines), title_(std::move(title)), colour_(colour) {
    SetKind(kind);
  }

  void Describe(CTextBlock& block) const override {
    CTextLine first(MakeOffsetRun(Position()));
    first.AddRun(CTextRun(title_, colour_, 0));
    block.AddLine(first);
    if (!IsOpen()) return;
    for (int i = 1; i < lines_; ++i) block.AddLine(Field(i));
  }

  // Field line i of the opened description; tests may replace it.
  virtual CTextLine Field(int i) const {
    return CTextLine(CTextRun("field_" + std::to_string(i) + " = " + std::to_string(i), colour_, 7));
  }

 private:
  int lines_;
  std::string title_;
  COLORREF colour_;
};

// An element with a title line and, while open, the given lines.
class LinesElement : public CSyntaxElement {
 public:
  LinesElement(int64_t position, std::vector<std::string> lines, int32_t kind = kKindTSPacket)
      : CSyntaxElement(position), lines_(std::move(lines)) {
    SetKind(kind);
  }
  void Describe(CTextBlock& block) const override {
    CTextLine title(MakeOffsetRun(Position()));
    title.AddRun(CTextRun("Element", element_colour::kTransport, 0));
    block.AddLine(title);
    if (!IsOpen()) return;
    for (const std::string& line : lines_) block.AddLine(line, element_colour::kTransport, 7);
  }

 private:
  std::vector<std::string> lines_;
};

// Appends an element with these lines, 188 bytes after the previous one
// unless a position is given.
inline void AppendLines(CElementStore& store, std::vector<std::string> lines, int64_t position = -1,
                        int32_t kind = kKindTSPacket) {
  if (position < 0) position = store.Count() * 188;
  store.Append(position, std::make_unique<LinesElement>(position, std::move(lines), kind));
}

// Appends one element per entry, with that many description lines, 188 bytes apart.
inline void AppendElements(CElementStore& store, const std::vector<int>& lines, int32_t kind = kKindTSPacket) {
  for (int n : lines) {
    int64_t position = store.Count() * 188;
    store.Append(position, std::make_unique<TestElement>(position, n, kind));
  }
}

// Appends `count` elements of `lines` description lines each.
inline void AppendMany(CElementStore& store, int count, int lines, int32_t kind = kKindTSPacket) {
  AppendElements(store, std::vector<int>(static_cast<size_t>(count), lines), kind);
}

}  // namespace shell_test
