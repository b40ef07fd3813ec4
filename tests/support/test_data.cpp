/*
 * Locates and reads test files and turns CSV oracles into rows and columns. Read failures are
 * recorded as non-fatal gtest failures, so the caller carries on with empty data.
 */
#include "tests/support/test_data.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>


namespace test_support {

std::string TestDataPath(const std::string& name) {
  const char* dir = std::getenv("VELORAN_TESTDATA");
  // An empty variable counts as unset and falls back to the compiled-in directory.
  return std::string(dir && *dir ? dir : VELORAN_TESTDATA_DIR) + "/" + name;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "cannot read " << path;
    return {};
  }
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string FixtureTestName(const std::string& name) {
  std::string out;
  for (char c : name)
    if (std::isalnum(static_cast<unsigned char>(c))) out += c;
  return out;
}

std::vector<uint8_t> ReadTestData(const std::string& name) { return ReadFileBytes(TestDataPath(name)); }

std::vector<std::vector<std::string>> ReadCsv(const std::string& name) {
  std::ifstream in(TestDataPath(name));
  if (!in) ADD_FAILURE() << "cannot read " << TestDataPath(name);
  std::vector<std::vector<std::string>> rows;
  std::string line;
  while (std::getline(in, line)) {
    // Files with CRLF line ends leave a '\r' that would otherwise stick to the last cell.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    std::vector<std::string> cells;
    std::stringstream ss(line);
    std::string cell;
    while (std::getline(ss, cell, ',')) cells.push_back(cell);
    // getline yields no cell after a final comma, so "a,b," would give two cells; this adds the
    // empty third.
    if (line.back() == ',') cells.emplace_back();
    rows.push_back(std::move(cells));
  }
  return rows;
}

std::vector<std::string> CsvColumn(const std::vector<std::vector<std::string>>& rows, const std::string& name) {
  std::vector<std::string> values;
  if (rows.empty()) return values;
  size_t index = 0;
  while (index < rows[0].size() && rows[0][index] != name) ++index;
  EXPECT_LT(index, rows[0].size()) << "no column " << name;
  // A row shorter than the header yields "", which keeps values aligned with the rows.
  for (size_t r = 1; r < rows.size(); ++r) values.push_back(index < rows[r].size() ? rows[r][index] : "");
  return values;
}

std::vector<std::string> PictureTypesInCodingOrder(const std::string& fixture) {
  const auto rows = ReadCsv(fixture + ".frames.csv");
  const std::vector<std::string> types = CsvColumn(rows, "pict_type");
  const std::vector<std::string> coded = CsvColumn(rows, "coded_picture_number");
  std::vector<std::string> ordered(types.size());
  // Rows are placed by their coded number: types I, P, B numbered 0, 2, 1 come out as I, B, P.
  for (size_t i = 0; i < types.size() && i < coded.size(); ++i) {
    const size_t n = std::stoul(coded[i]);
    EXPECT_LT(n, ordered.size()) << fixture;
    if (n < ordered.size()) ordered[n] = types[i];
  }
  return ordered;
}

}  // namespace test_support
