/*
 * Replaces a file's first edit list by finding the 'elst' box through its path, growing it by the
 * entries it lacks, and writing the new count and entries over the old in one run. It throws
 * std::runtime_error when there is no list or when `edits` is shorter than it, since the box is
 * never shrunk.
 */
#include "mp4demux/tests/mp4_edits.h"

#include <stdexcept>
#include <string>

#include "tests/support/mp4_builder.h"

namespace mp4demux::testing {

std::vector<uint8_t> WithEdits(const std::vector<uint8_t>& file, const std::vector<Edit>& edits) {
  using test_support::Cat;
  using test_support::U16;
  using test_support::U32;
  constexpr uint64_t kEntryBytes = 12;
  const std::vector<std::string> path = {"moov", "trak", "edts", "elst"};
  const test_support::FoundBox before = test_support::FindBox(file, path);
  if (before.size == 0) throw std::runtime_error("no edit list");
  // A 28-byte box with an 8-byte header holds (28 - 8 - 8) / 12 = 1 entry.
  const uint64_t count = (before.size - before.header - 8) / kEntryBytes;  // after version, flags, count
  if (edits.size() < count) throw std::runtime_error("fewer edits than the file has");
  const std::vector<uint8_t> room((edits.size() - count) * kEntryBytes, 0);
  std::vector<uint8_t> out = test_support::GrowBox(file, path, room);
  // Looked up again because the grown file is a new buffer with a larger box.
  const test_support::FoundBox elst = test_support::FindBox(out, path);
  std::vector<uint8_t> payload = U32(static_cast<uint32_t>(edits.size()));
  for (const Edit& e : edits)
    payload = Cat({payload, U32(e.duration), U32(static_cast<uint32_t>(e.mediaTime)),
                   U16(static_cast<uint16_t>(e.rate)), U16(0)});
  // The 4 steps over version and flags, which stay.
  std::copy(payload.begin(), payload.end(), out.begin() + static_cast<std::ptrdiff_t>(elst.offset + elst.header + 4));
  return out;
}

}  // namespace mp4demux::testing
