#pragma once
// A session's reader over a file held in memory: fewer bytes at its end,
// none past it.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "outside/quellmar/demux_session.h"

namespace quellmar::testing {

inline DemuxSession::Reader MemoryReader(const std::vector<uint8_t>& file) {
  return [&file](int64_t offset, uint8_t* data, size_t size) -> size_t {
    if (offset < 0 || offset >= static_cast<int64_t>(file.size())) return 0;
    const size_t n = std::min(size, file.size() - static_cast<size_t>(offset));
    std::copy_n(file.data() + offset, n, data);
    return n;
  };
}

}  // namespace quellmar::testing
