/*
 * Parses a file held in memory, sets up a recording output and a stream cursor for each output
 * track, and pushes the file's bytes through the dispatcher. Parse fills a ParsedFile; a Delivery
 * built on it keeps a reference and must not outlive it. Feed then plays the reader, and the
 * outputs hold what arrived. The parser's track list, the outputs and the cursors share one order,
 * which the lookups by index rely on.
 */
#include "mp4demux/tests/demux_harness.h"

#include <algorithm>

#include "tests/support/test_data.h"

namespace mp4demux::testing {

std::unique_ptr<ParsedFile> Parse(std::vector<uint8_t> file) {
  // A failed parse still returns an object, so callers check result before they go on.
  auto parsed = std::make_unique<ParsedFile>(std::move(file));
  parsed->params.fieldRate = 1;
  parsed->result = parsed->parser.Parse(&parsed->reader, &parsed->params);
  return parsed;
}

std::unique_ptr<ParsedFile> ParseFixture(const std::string& name) {
  return Parse(test_support::ReadTestData("mp4demux/" + name));
}

std::vector<uint8_t> RecordingOutput::Stream() const {
  std::vector<uint8_t> all;
  for (const DeliveredSample& s : samples) all.insert(all.end(), s.bytes.begin(), s.bytes.end());
  return all;
}

std::vector<DeliveredSample> RecordingOutput::Frames() const {
  std::vector<DeliveredSample> frames;
  for (const DeliveredSample& s : samples)
    if (s.how != MP4Delivery::Header) frames.push_back(s);
  return frames;
}

Delivery::Delivery(ParsedFile& f) : file(f), dispatcher(f.parser, &f.params) {
  std::vector<MP4StreamCursor*> streams;
  for (const MP4OutputTrack& track : f.parser.GetOutputTracks()) {
    outputs.push_back(std::make_unique<RecordingOutput>());
    auto cursor = std::make_unique<MP4StreamCursor>();
    cursor->trackID = track.trackID;
    // The output is owned through a unique_ptr, so this raw pointer stays valid when the outputs
    // vector grows.
    cursor->output = outputs.back().get();
    cursor->tag = track.tag;
    cursor->nalLengthSize = track.nalLengthSize;
    cursor->startOffset = track.firstSampleOffset;
    streams.push_back(cursor.get());
    cursors.push_back(std::move(cursor));
  }
  dispatcher.SetStreams(streams);
}

RecordingOutput* Delivery::OutputOf(int32_t trackID) {
  for (size_t i = 0; i < cursors.size(); ++i)
    if (cursors[i]->trackID == trackID) return outputs[i].get();
  return nullptr;
}

namespace {
// n counts down only on tracks of the wanted kind. For n = 1 the first video track sees 1 and
// leaves 0, and the second one matches.
RecordingOutput* NthOutput(Delivery& d, bool video, int n) {
  const auto& tracks = d.file.parser.GetOutputTracks();
  for (size_t i = 0; i < tracks.size(); ++i)
    if (tracks[i].video == video && n-- == 0) return d.outputs[i].get();
  return nullptr;
}
}  // namespace

RecordingOutput* Delivery::Video(int n) { return NthOutput(*this, true, n); }
RecordingOutput* Delivery::Audio(int n) { return NthOutput(*this, false, n); }

HRESULT Feed(Delivery& delivery, const SplitSize& split, uint64_t from, const std::function<void()>& between) {
  return Feed(delivery.dispatcher, delivery.file.bytes, split, from, between);
}

HRESULT Feed(CDataDispatcher& dispatcher, const std::vector<uint8_t>& file, const SplitSize& split, uint64_t from,
             const std::function<void()>& between) {
  std::vector<uint8_t> pending;
  uint64_t pendingAt = from;  // file position of pending[0]
  uint64_t next = from;       // file position of the next buffer
  HRESULT hr = S_OK;
  // pendingAt + pending.size() equals next at the top of each round. If 4000 of the first 4096
  // bytes are used, 96 stay, pendingAt becomes 4000, and the next call gets 4192 bytes from there.
  // A failing call does not end the loop.
  while (next < file.size()) {
    const uint32_t size = split();
    if (size == 0) break;
    const uint64_t n = std::min<uint64_t>(size, file.size() - next);
    pending.insert(pending.end(), file.begin() + static_cast<ptrdiff_t>(next),
                   file.begin() + static_cast<ptrdiff_t>(next + n));
    next += n;
    uint32_t used = 0;
    hr = dispatcher.Dispatch(pendingAt, pending.data(), static_cast<uint32_t>(pending.size()), &used);
    // Clamped because erasing past the end of pending would be undefined.
    used = std::min<uint32_t>(used, static_cast<uint32_t>(pending.size()));
    pending.erase(pending.begin(), pending.begin() + used);
    pendingAt += used;
    if (between) between();
    if (dispatcher.EndReached()) break;
  }
  return hr;
}

HRESULT FeedInBuffersOf(Delivery& delivery, uint32_t size) {
  return Feed(delivery, [size] { return size; });
}

}  // namespace mp4demux::testing
