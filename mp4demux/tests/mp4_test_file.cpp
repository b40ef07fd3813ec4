/*
 * Walks a buffer box by box: each header is read and recorded, then the box's content is consumed,
 * so that the next header is read where the last box ended. The first 'moov' is kept as a tree,
 * and its writer context must be set before it is read.
 */
#include "mp4demux/tests/mp4_test_file.h"

#include "mp4demux/boxes/mp4_data_atom.h"

namespace mp4demux::testing {

MP4WriterContext DemuxContext() {
  MP4WriterContext context;
  context.values[4] = 1;
  return context;
}

HRESULT ReadMP4(const std::vector<uint8_t>& bytes, MP4TestFile* file, const MP4WriterContext& context) {
  file->stream = std::make_unique<CMP4BaseStream>();
  CMP4BaseStream& s = *file->stream;
  if (bytes.empty() || FAILED(s.SetData(bytes.data(), bytes.size()))) return E_FAIL;
  while (s.GetRemaining() > 0) {
    CMP4BaseAtom header;
    if (FAILED(header.Read(s))) return E_FAIL;
    file->boxes.push_back({header.GetType(), header.GetPosition(), header.GetEffectiveSize(), header.GetBytesRead()});
    // A second 'moov' is recorded but stepped over like any other box.
    if (header.GetType() == FourCC("moov") && !file->movie) {
      auto movie = std::make_unique<CMP4MovieAtom>(header);
      movie->SetWriterContext(context);
      if (FAILED(movie->Read(s))) return E_FAIL;
      file->movie = std::move(movie);
    } else {
      CMP4UnknownAtom skipped(header);
      if (FAILED(skipped.Read(s))) return E_FAIL;
    }
  }
  // Boxes recorded before a failure stay in `file`.
  return file->movie ? S_OK : E_FAIL;
}

}  // namespace mp4demux::testing
