/*
 * Splits a fixture's text trace into packets and keeps the value of each syntax-element line, so
 * tests can compare against it. Lines that fit neither form are skipped.
 */
#include "bufferanalysis/model/tests/trace_oracle.h"

#include <fstream>
#include <regex>

#include "tests/support/test_data.h"

namespace vessrin_test {

Trace ReadTrace(const std::string& fixture) {
  Trace trace;
  std::ifstream in(test_support::TestDataPath(fixture + ".trace.txt"));
  // "<bit position> <name> <bits> = <value>"
  static const std::regex kLine(R"(^\d+\s+(\S+)\s+[01]+\s+=\s+(-?\d+)$)");
  std::string line;
  std::smatch m;
  while (std::getline(in, line)) {
    if (line.rfind("Packet:", 0) == 0) {
      trace.packets.emplace_back();
      continue;
    }
    if (!std::regex_match(line, m, kLine)) continue;
    const int64_t value = std::stoll(m[2]);
    // emplace leaves an existing entry alone, so the first value stays; the packet's map below is
    // overwritten instead.
    trace.first.emplace(m[1], value);
    if (!trace.packets.empty()) trace.packets.back().values[m[1]] = value;
  }
  return trace;
}

}  // namespace vessrin_test
