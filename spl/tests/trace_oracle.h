#pragma once
// Reads a trace.txt oracle of testdata/: the header syntax FFmpeg's
// trace_headers filter printed, one unit after another.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace spl_test {

struct TraceUnit {
  std::string name;  // "Sequence Header", "Picture Coding Extension", ...
  std::vector<std::pair<std::string, int64_t>> fields;
};

// The units of the stream itself: the codec extradata printed before the
// first packet is left out, and so are the units named in `skip`.
std::vector<TraceUnit> ReadTrace(const std::string& testdataName, const std::vector<std::string>& skip);

}  // namespace spl_test
