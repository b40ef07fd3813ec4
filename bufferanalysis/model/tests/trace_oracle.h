#pragma once
// Values FFmpeg's trace_headers printed for a fixture, per packet (one
// picture or access unit each, in decoding order).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vessrin_test {

struct TracedPacket {
  // The last value of each syntax element in the packet; an element the
  // packet does not carry is absent.
  std::map<std::string, int64_t> values;
  bool Has(const std::string& name) const { return values.count(name) != 0; }
  int64_t Get(const std::string& name) const { return values.at(name); }
};

struct Trace {
  std::map<std::string, int64_t> first;  // first value of each element in the file
  std::vector<TracedPacket> packets;
};

Trace ReadTrace(const std::string& fixture);

}  // namespace vessrin_test
