/*
 * Keeps a line's character count in step with its runs, and flattens a block to plain text without
 * colours or indents.
 */
#include "analyser/model/text_block.h"

int32_t CTextRun::Length() const {
  int32_t n = 0;
  // UTF-8 continuation bytes (10xxxxxx) are skipped: "é" has two bytes but counts 1.
  for (unsigned char c : text_)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

void CTextLine::AddRun(const CTextRun& run) {
  runs_.push_back(run);
  count_ += run.Length();
}

void CTextLine::SetRun(const CTextRun& run) {
  Clear();
  AddRun(run);
}

void CTextLine::Clear() {
  runs_.clear();
  count_ = 0;
}

std::string TextBlockToString(const CTextBlock& block) {
  std::string out;
  for (const CTextLine& line : block.Lines()) {
    for (const CTextRun& run : line.Runs()) {
      out += run.Text();
      out += ' ';
    }
    out += '\n';
  }
  return out;
}
