#pragma once
// Committed test streams and their oracles in testdata/.

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

// Absolute path of a file in testdata/.
std::string TestDataPath(const std::string& name);
// The whole file; fails the current test when it cannot be read.
std::vector<uint8_t> ReadTestData(const std::string& name);
std::vector<uint8_t> ReadFileBytes(const std::string& path);
// A fixture's file name as a test name: its letters and digits.
std::string FixtureTestName(const std::string& name);

// Rows of a committed CSV oracle (plain comma-separated, no quoting).
std::vector<std::vector<std::string>> ReadCsv(const std::string& name);
// The cells of column `name` below the header row of rows; fails the
// current test when there is no such column.
std::vector<std::string> CsvColumn(const std::vector<std::vector<std::string>>& rows, const std::string& name);
// FFmpeg's picture types ("I", "P", "B", "S") of a fixture's frames oracle,
// in decoding order (by coded_picture_number); fails the current test when
// the numbers do not run from 0 without a gap.
std::vector<std::string> PictureTypesInCodingOrder(const std::string& fixture);

}  // namespace test_support
