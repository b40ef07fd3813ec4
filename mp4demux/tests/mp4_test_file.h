#pragma once
// Reads a whole file's top-level boxes the way the track parser will: the
// movie box as a tree, every other box stepped over.

#include <memory>
#include <vector>

#include "mp4demux/boxes/mp4_movie_atom.h"

namespace mp4demux::testing {

struct TopLevelBox {
  uint32_t type = 0;
  uint64_t position = 0;
  uint64_t size = 0;
  uint64_t headerSize = 0;
};

struct MP4TestFile {
  std::unique_ptr<CMP4BaseStream> stream;
  std::unique_ptr<CMP4MovieAtom> movie;
  std::vector<TopLevelBox> boxes;
};

// The writer context the demultiplexer reads with: start-code parameter sets.
MP4WriterContext DemuxContext();

// E_FAIL when a top-level box or the movie cannot be read, or there is no movie.
HRESULT ReadMP4(const std::vector<uint8_t>& bytes, MP4TestFile* file,
                const MP4WriterContext& context = DemuxContext());

}  // namespace mp4demux::testing
