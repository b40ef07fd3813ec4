#pragma once
// Coloured, indented text that syntax elements describe themselves with.
// A run is a piece of text in one colour starting no earlier than its indent
// column (a tab stop in units of the view font's widest character; 0 follows
// the previous run). A line is a list of runs; a block is a list of lines.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gui/colorref.h"

class CTextRun {
 public:
  CTextRun(std::string text, COLORREF colour, int32_t indent)
      : text_(std::move(text)), colour_(colour), indent_(indent) {}

  const std::string& Text() const { return text_; }
  COLORREF Colour() const { return colour_; }
  int32_t Indent() const { return indent_; }
  // Length in characters (code points), the unit the line count uses.
  int32_t Length() const;

 private:
  std::string text_;
  COLORREF colour_;
  int32_t indent_;
};

class CTextLine {
 public:
  CTextLine() = default;
  explicit CTextLine(const CTextRun& run) { AddRun(run); }

  void AddRun(const CTextRun& run);
  // Replaces every run by this one.
  void SetRun(const CTextRun& run);
  void Clear();

  const std::vector<CTextRun>& Runs() const { return runs_; }
  // Sum of the runs' lengths.
  int32_t CharCount() const { return count_; }

 private:
  std::vector<CTextRun> runs_;
  int32_t count_ = 0;
};

class CTextBlock {
 public:
  void AddLine(const CTextLine& line) { lines_.push_back(line); }
  // Convenience for the usual one-run line.
  void AddLine(std::string text, COLORREF colour, int32_t indent) {
    lines_.emplace_back(CTextRun(std::move(text), colour, indent));
  }

  const std::vector<CTextLine>& Lines() const { return lines_; }
  size_t LineCount() const { return lines_.size(); }

 private:
  std::vector<CTextLine> lines_;
};

// Plain text: each run followed by one blank, each line ended by "\n".
std::string TextBlockToString(const CTextBlock& block);
