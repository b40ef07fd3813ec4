#pragma once
// An index as the index reader hands it out, made from a fixture's FFmpeg
// oracles: one entry per packet of the first video stream in file order,
// numbered by presentation-time rank, timed by its presentation time from
// the first, at the offset of its packet's sync byte (past the time code of
// a 192-byte packet), typed by the decoded picture at that offset.

#include <string>
#include <vector>

#include "indexreader/mix_reader_if.h"
#include "outside/quellmar/picture_index.h"
#include "platform/com/com_ptr.h"

namespace quellmar::testing {

struct FakeEntry {
  IndexEntry entry;
  std::string type;  // "I", "P", "B" or "IDR"
  size_t size = 0;   // the packet's bytes
};

// The entries of a fixture; `h264` names key I pictures "IDR".
std::vector<FakeEntry> EntriesOf(const std::string& fixture, bool h264);

// A new index object with one reference.
ComPtr<IMediaIndex> MakeFakeIndex(const std::vector<FakeEntry>& entries);

}  // namespace quellmar::testing
