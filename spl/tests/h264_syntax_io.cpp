/*
 * Turns a syntax element's name and its non-negative indices into text for comparison and reports.
 */
#include "spl/tests/h264_syntax_io.h"

namespace spl_test {

std::string FullName(const SPL_H264::SyntaxName& name) {
  std::string full = name.name;
  if (name.i >= 0) full += "[" + std::to_string(name.i) + "]";
  if (name.j >= 0) full += "[" + std::to_string(name.j) + "]";
  return full;
}

}  // namespace spl_test
