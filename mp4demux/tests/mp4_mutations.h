#pragma once
// Damaged copies of a file for the mutation loops: bit flips, truncation,
// size fields one up or down, huge counts and sizes, aimed at box headers
// so that sizes and table counts are hit often.

#include <cstdint>
#include <random>
#include <vector>

namespace mp4demux::testing {

// Offsets of every box header in [begin, end), walking into every box whose
// payload parses as boxes.
void FindHeaders(const std::vector<uint8_t>& b, uint64_t begin, uint64_t end, int depth, std::vector<uint64_t>& out);

// One damaged copy; `headers` from FindHeaders over the file.
std::vector<uint8_t> Mutate(const std::vector<uint8_t>& file, const std::vector<uint64_t>& headers,
                            std::mt19937_64& rng);

}  // namespace mp4demux::testing
