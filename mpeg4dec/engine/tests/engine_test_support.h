#pragma once
// Helpers of the engine's tests: a picture decoder that records what it is
// handed, an output hook that records what is delivered, and a driver run
// over a byte stream pushed in pieces.

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "mpeg4dec/engine/decoder_stream.h"
#include "mpeg4dec/engine/decoding_driver.h"
#include "mpeg4dec/engine/header_parser.h"
#include "mpeg4dec/engine/standard_tables.h"
#include "mpeg4dec/engine/store/frame_store.h"
#include "tests/support/bit_writer.h"

namespace mpeg4dec_test {

// One picture as the picture decoder saw it.
struct SeenPicture {
  int codingType = 0;
  int coded = 0;
  int quant = 0;
  int fcodeForward = 0, fcodeBackward = 0;
  int64_t vopTime100ns = 0;
  int64_t sampleTime = 0;
  bool timeValid = false;
  bool operator==(const SeenPicture&) const = default;
};

class RecordingDecoder : public mpeg4dec::PictureDecoder {
 public:
  bool DecodePicture(const mpeg4dec::HeaderParser& h, mpeg4dec::CoreBitReader&, mpeg4dec::FrameStore& target) override;
  std::vector<SeenPicture> seen;
  // Pictures (by position in `seen`) to report as damaged.
  std::vector<int> failAt;
};

// Stands in for the VOP loops: writes a mid-grey picture into the store,
// stamped in its first luma samples with its index among the pictures the
// decoder was handed.
class StampingDecoder : public RecordingDecoder {
 public:
  bool DecodePicture(const mpeg4dec::HeaderParser& h, mpeg4dec::CoreBitReader& unit,
                     mpeg4dec::FrameStore& target) override;
};
void StampPicture(mpeg4dec::FrameStore& store, uint32_t stamp);
uint32_t ReadStamp(const mpeg4dec::FrameStore& store);

class RecordingOutput : public mpeg4dec::OutputHook {
 public:
  void Deliver(const mpeg4dec::FrameStore& store) override {
    delivered.push_back(store.picture);
    stamps.push_back(ReadStamp(store));
  }
  std::vector<mpeg4dec::DecodedPicture> delivered;
  std::vector<uint32_t> stamps;
};

struct DriverRun {
  std::vector<SeenPicture> seen;
  std::vector<mpeg4dec::DecodedPicture> delivered;
  std::vector<uint32_t> stamps;  // of the delivered pictures
  int64_t skipped = 0, droppedB = 0, unsupported = 0;
  int64_t deliveredByDrain = 0;
};

// A piece of the stream pushed as one sample.
struct Piece {
  size_t offset, size;
  mpeg4dec::SampleTimeInfo time;
};
// Pushes the pieces in order through a core with the stamping decoder,
// collecting pending pictures after each, then drains.
DriverRun RunPieces(const std::vector<uint8_t>& stream, const std::vector<Piece>& pieces,
                    const mpeg4dec::CoreOptions& options = {}, std::vector<int> failAt = {},
                    mpeg4dec::Mpeg4DecoderCore* core = nullptr);

// Pushes `stream` in pieces (all of it at once when rng is null, else
// pieces of 1..maxPiece bytes), each piece with the time 1000 x its index,
// then drains.
DriverRun RunDriver(const std::vector<uint8_t>& stream, const mpeg4dec::CoreOptions& options = {},
                    std::mt19937* rng = nullptr, size_t maxPiece = 4096, std::vector<int> failAt = {});

struct StreamDeleter {
  void operator()(mpeg4dec::DecoderStream* s) const { s->Free(s); }
};
using StreamPtr = std::unique_ptr<mpeg4dec::DecoderStream, StreamDeleter>;

// The units of a stream: offsets of each start code (MPEG-4 or short
// video) and the unit that follows it up to the next one.
struct Unit {
  size_t begin, end;
  bool shortHeader;
};
std::vector<Unit> SplitUnits(const std::vector<uint8_t>& stream);

// Writes the code word of `value` from a code list; a missing one fails the test.
void WriteCode(test_support::BitWriter& w, const mpeg4dec::VlcCodeText* list, int value);
// Writes a hand-built stream to `path` for libavcodec to decode.
void WriteStreamFile(const std::string& path, const std::vector<uint8_t>& stream);

}  // namespace mpeg4dec_test
