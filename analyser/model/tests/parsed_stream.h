#pragma once
// A whole stream parsed as the shell parses it, with its elements in a
// store, and the plain text of an element's description, open or closed.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "analyser/model/analysis_session.h"
#include "analyser/model/element_store.h"
#include "analyser/model/format_probes.h"
#include "analyser/model/tests/session_doubles.h"

namespace model_test {

class ParsedStream {
 public:
  // A committed fixture.
  explicit ParsedStream(const std::string& fixture, std::span<const FormatRow> order = DefaultProbeOrder());
  // Bytes a test built.
  explicit ParsedStream(std::vector<uint8_t> bytes, std::span<const FormatRow> order = DefaultProbeOrder());

  // The n-th element (from 0) of a kind; null when there are fewer.
  const CSyntaxElement* NthOfKind(int32_t kind, int n) const;
  // Every element of class E, in store order.
  template <class E>
  std::vector<const E*> All() const {
    std::vector<const E*> out;
    for (int64_t i = 0; i < store.Count(); ++i)
      if (auto* e = dynamic_cast<const E*>(store.GetElement(i))) out.push_back(e);
    return out;
  }
  int64_t CountOfKind(int32_t kind) const;

  CElementStore store;

 private:
  void Parse(const std::string& what);

  session_test::MemorySource source_;
  CAnalysisSession session_;
};

// A test name made of a fixture's file name: "ps_mp2.vob" gives "PsMp2".
std::string FixtureName(const char* fixture);

// The element's description, opened or closed for the moment of the call.
CTextBlock Described(const CSyntaxElement& element, bool open);
// TextBlockToString of that description.
std::string Text(const CSyntaxElement& element, bool open);
// That description with every run's indent and colour, for goldens that pin
// them down: one line per line, each run as "[indent 0xCOLOUR]text".
std::string Layout(const CSyntaxElement& element, bool open);

}  // namespace model_test
