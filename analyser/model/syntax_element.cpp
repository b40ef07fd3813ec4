/*
 * Counts an element's lines by describing it into a throwaway block.
 */
#include "analyser/model/syntax_element.h"

void CSyntaxElement::Describe(CTextBlock&) const {}

int CSyntaxElement::GetLineCount() const {
  CTextBlock block;
  Describe(block);
  return static_cast<int>(block.LineCount());
}
