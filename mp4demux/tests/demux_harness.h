#pragma once
// The track parser over a fixture through the file source's reader, and
// the sample delivery fed the way the pull reader feeds it: the file in
// buffers of any size, unused bytes kept pending in front of the next
// buffer. Every output records what it is given.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mp4demux/mp4_data_dispatcher.h"
#include "mp4demux/mp4_demuxer_params.h"
#include "mp4demux/mp4_parser.h"
#include "mp4demux/tests/memory_async_reader.h"

namespace mp4demux::testing {

struct ParsedFile {
  explicit ParsedFile(std::vector<uint8_t> file) : bytes(file), reader(std::move(file)) {}
  std::vector<uint8_t> bytes;
  MemoryAsyncReader reader;
  CMP4Parser parser;
  tagMP4DemuxerParams params{};
  HRESULT result = E_FAIL;
};

// Parsed with the parameter record's defaults (switches as a new filter has
// them: field rate on, the others off).
std::unique_ptr<ParsedFile> Parse(std::vector<uint8_t> file);
std::unique_ptr<ParsedFile> ParseFixture(const std::string& name);  // under testdata/mp4demux/

struct DeliveredSample {
  std::vector<uint8_t> bytes;
  REFERENCE_TIME start = 0;
  REFERENCE_TIME stop = 0;
  MP4Delivery how = MP4Delivery::InPlace;
  bool pastEnd = false;
};

class RecordingOutput final : public IMP4SampleOutput {
 public:
  bool IsConnected() const override { return connected; }
  HRESULT Deliver(const uint8_t* data, uint32_t size, REFERENCE_TIME start, REFERENCE_TIME stop, double,
                  MP4Delivery how, bool pastEnd) override {
    samples.push_back({std::vector<uint8_t>(data, data + size), start, stop, how, pastEnd});
    return S_OK;
  }
  // Every delivered byte, in order.
  std::vector<uint8_t> Stream() const;
  // The samples without the in-band headers in front of them.
  std::vector<DeliveredSample> Frames() const;

  bool connected = true;
  std::vector<DeliveredSample> samples;
};

// One recording output and stream cursor per output track of the parse.
struct Delivery {
  explicit Delivery(ParsedFile& file);
  RecordingOutput* OutputOf(int32_t trackID);
  // The output of the n-th video or audio track (from 0).
  RecordingOutput* Video(int n = 0);
  RecordingOutput* Audio(int n = 0);

  ParsedFile& file;
  std::vector<std::unique_ptr<RecordingOutput>> outputs;
  std::vector<std::unique_ptr<MP4StreamCursor>> cursors;
  CDataDispatcher dispatcher;
};

// The size of the next buffer; 0 ends the feeding.
using SplitSize = std::function<uint32_t()>;

// Feeds the file from `from` on in buffers of the given sizes; the last
// call's result. With `between`, runs it after every buffer.
HRESULT Feed(Delivery& delivery, const SplitSize& split, uint64_t from = 0,
             const std::function<void()>& between = {});
// The same through any delivery over the file's bytes.
HRESULT Feed(CDataDispatcher& dispatcher, const std::vector<uint8_t>& file, const SplitSize& split,
             uint64_t from = 0, const std::function<void()>& between = {});
HRESULT FeedInBuffersOf(Delivery& delivery, uint32_t size);

}  // namespace mp4demux::testing
