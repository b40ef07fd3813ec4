/*
 * Parses a fixture or built bytes through an analysis session into an element store, then searches
 * that store and renders elements as text. Both constructors end in the same open-and-parse step,
 * so the store is filled before a test queries it. The text helpers share one function that sets
 * an element's open state and puts it back.
 */
#include "analyser/model/tests/parsed_stream.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cctype>

#include "tests/support/test_data.h"

namespace model_test {

ParsedStream::ParsedStream(const std::string& fixture, std::span<const FormatRow> order)
    : source_(test_support::ReadTestData(fixture)), session_(order) {
  Parse(fixture);
}

ParsedStream::ParsedStream(std::vector<uint8_t> bytes, std::span<const FormatRow> order)
    : source_(std::move(bytes)), session_(order) {
  Parse("built stream");
}

void ParsedStream::Parse(const std::string& what) {
  EXPECT_EQ(session_.Open(&source_, &store), S_OK) << what;
  // EXPECT does not stop the constructor, so after a failure a test sees whatever reached the
  // store.
  EXPECT_EQ(session_.Parse({}), S_FALSE) << what;
}

const CSyntaxElement* ParsedStream::NthOfKind(int32_t kind, int n) const {
  // n drops only on a match: with n = 1 the first match lowers it to 0 and the second is returned.
  for (int64_t i = 0; i < store.Count(); ++i)
    if (store.GetKind(i) == kind && n-- == 0) return store.GetElement(i);
  return nullptr;
}

int64_t ParsedStream::CountOfKind(int32_t kind) const {
  int64_t n = 0;
  for (int64_t i = 0; i < store.Count(); ++i) n += store.GetKind(i) == kind;
  return n;
}

std::string FixtureName(const char* fixture) {
  std::string name;
  bool upper = true;
  for (const char* p = fixture; *p && *p != '.'; ++p) {
    if (*p == '_') {
      upper = true;
      continue;
    }
    name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*p))) : *p;
    upper = false;
  }
  return name;
}

CTextBlock Described(const CSyntaxElement& element, bool open) {
  // SetOpen needs a mutable element; the old state is put back before returning.
  auto& e = const_cast<CSyntaxElement&>(element);
  const bool was = e.IsOpen();
  e.SetOpen(open);
  CTextBlock block;
  e.Describe(block);
  e.SetOpen(was);
  return block;
}

std::string Text(const CSyntaxElement& element, bool open) { return TextBlockToString(Described(element, open)); }

std::string Layout(const CSyntaxElement& element, bool open) {
  const CTextBlock block = Described(element, open);
  std::string text;
  for (const CTextLine& line : block.Lines()) {
    for (const CTextRun& run : line.Runs()) text += fmt::format("[{} 0x{:06X}]{}", run.Indent(), run.Colour(), run.Text());
    text += '\n';
  }
  return text;
}

}  // namespace model_test
