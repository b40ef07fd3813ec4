#pragma once
// VC-1 streams built bit by bit for the element tests: one sequence layer,
// one entry point and the pictures, parsed as the shell parses them.

#include <cstdint>
#include <string>
#include <vector>

#include "analyser/model/element_kind.h"
#include "analyser/model/tests/parsed_stream.h"
#include "spl/tests/vc1_builder.h"

namespace model_test {

// A stream of one sequence layer, one entry point and the pictures, parsed
// as the shell parses it.
struct Vc1Stream {
  Vc1Stream(const spl_test::Vc1Seq& seq, const spl_test::Vc1EntryPoint& ep,
            const std::vector<spl_test::Vc1Picture>& pictures)
      : parsed(spl_test::Vc1StreamBytes(seq, ep, pictures)) {}

  const CSyntaxElement& Sequence() const { return *parsed.NthOfKind(kKindVC1SequenceLayer, 0); }
  const CSyntaxElement& EntryPoint() const { return *parsed.NthOfKind(kKindVC1EntryPoint, 0); }
  const CSyntaxElement& Picture(int n = 0) const { return *parsed.NthOfKind(kKindVC1PictureLayer, n); }
  int64_t Pictures() const { return parsed.CountOfKind(kKindVC1PictureLayer); }

  ParsedStream parsed;
};

inline spl_test::Vc1Picture Frame(uint32_t ptype, uint32_t fcm = 0) {
  spl_test::Vc1Picture p;
  p.ptype = ptype;
  p.fcm = fcm;
  return p;
}

inline spl_test::Vc1Picture FieldPair(uint32_t fptype) {
  spl_test::Vc1Picture p;
  p.fcm = 3;
  p.fptype = fptype;
  return p;
}

inline spl_test::Vc1Seq Interlaced() {
  spl_test::Vc1Seq seq;
  seq.interlace = 1;
  return seq;
}

// The lines of a layout from the one that starts with `from` on.
inline std::string From(const std::string& layout, const std::string& from) {
  const size_t at = layout.find(from);
  return at == std::string::npos ? "(no line " + from + ")\n" + layout : layout.substr(at);
}

}  // namespace model_test
