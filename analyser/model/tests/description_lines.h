#pragma once
// The lines of an open element description, for tests that look for one
// line wherever it falls.

#include <algorithm>
#include <string>
#include <vector>

namespace model_test {

// The lines of the open description, without the line breaks' blanks.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find(" \n", at);
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

inline bool HasLine(const std::string& text, const std::string& line) {
  const auto lines = Lines(text);
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace model_test
