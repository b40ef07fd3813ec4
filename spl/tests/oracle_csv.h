#pragma once
// Reading the committed CSV oracles by column name.

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace spl_test {

// Column `name` of a CSV oracle with a header row (fails the test when the
// column is missing).
inline std::vector<std::string> Column(const std::vector<std::vector<std::string>>& rows, const std::string& name) {
  std::vector<std::string> values;
  size_t index = 0;
  while (!rows.empty() && index < rows[0].size() && rows[0][index] != name) ++index;
  EXPECT_TRUE(!rows.empty() && index < rows[0].size()) << "no column " << name;
  for (size_t r = 1; r < rows.size(); ++r) values.push_back(index < rows[r].size() ? rows[r][index] : "");
  return values;
}

}  // namespace spl_test
