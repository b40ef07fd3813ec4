/*
 * Parses the trace line by line, using two flags: one discards everything before the first packet,
 * the other tells whether fields belong to a unit being kept. Headings open units and numbered
 * lines add fields to the latest one. Read problems fail the test without stopping, so the caller
 * still gets what was parsed.
 */
#include "spl/tests/trace_oracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "tests/support/test_data.h"

namespace spl_test {

std::vector<TraceUnit> ReadTrace(const std::string& testdataName, const std::vector<std::string>& skip) {
  std::ifstream in(test_support::TestDataPath(testdataName));
  if (!in) ADD_FAILURE() << "cannot read " << testdataName;
  std::vector<TraceUnit> units;
  bool inStream = false;
  bool keep = false;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line.starts_with("Packet:")) {
      inStream = true;
      // Fields after a packet line are ignored until a new heading, so they can't join the
      // previous packet's unit.
      keep = false;
      continue;
    }
    if (!inStream) continue;
    // Field lines begin with a bit position, so a line without a leading digit is a heading; skip
    // must match it exactly.
    if (!std::isdigit(static_cast<unsigned char>(line[0]))) {
      keep = std::find(skip.begin(), skip.end(), line) == skip.end();
      if (keep) units.push_back({line, {}});
      continue;
    }
    if (!keep) continue;
    // "<bit position> <name> <bits> = <value>"
    std::istringstream fields(line);
    std::string position, name, bits, equals;
    int64_t value = 0;
    if (fields >> position >> name >> bits >> equals >> value && equals == "=") units.back().fields.push_back({name, value});
    else ADD_FAILURE() << "unreadable trace line: " << line;
  }
  return units;
}

}  // namespace spl_test
