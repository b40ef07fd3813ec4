/*
 * Renders an element in the requested open state as text that exposes indents and colours, then
 * puts its former open state back.
 */
#include "analyser/model/tests/description_layout.h"

#include <fmt/format.h>

namespace model_test {

std::string Layout(const CSyntaxElement& element, bool open) {
  // SetOpen changes the element, so the object behind the reference must not itself be const.
  auto& e = const_cast<CSyntaxElement&>(element);
  const bool was = e.IsOpen();
  e.SetOpen(open);
  CTextBlock block;
  e.Describe(block);
  e.SetOpen(was);
  std::string text;
  for (const CTextLine& line : block.Lines()) {
    for (const CTextRun& run : line.Runs()) text += fmt::format("[{} 0x{:06X}]{}", run.Indent(), run.Colour(), run.Text());
    text += '\n';
  }
  return text;
}

}  // namespace model_test
