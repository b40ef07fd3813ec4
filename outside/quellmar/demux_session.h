#pragma once
// One pass over a file: the parsing library reads it as the index builder
// does (the packet layer of its container, the units of each video
// stream); each video stream's bytes are cut into pictures where the
// library's units say they begin, audio payloads go on as they come. The streams are known after the
// pre-scan (Prescan), which fixes the outputs: video streams first in the
// order the index builder finds them (the first is the one it indexes),
// then audio. Bytes of streams that appear later are passed over.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "outside/quellmar/picture_cutter.h"
#include "outside/quellmar/picture_events.h"
#include "outside/quellmar/spl_demuxer.h"
#include "outside/quellmar/stream_probe.h"
#include "outside/quellmar/time_origin.h"

namespace quellmar {

// One PES packet's payload of an audio stream.
struct AudioUnit {
  std::vector<uint8_t> bytes;
  std::optional<int64_t> pts;  // 90 kHz
};

struct OutputStream {
  DemuxStream stream;
  // The headers a decoder needs first (sequence header, parameter sets),
  // from the pre-scan.
  std::vector<uint8_t> headers;
  uint32_t width = 0;
  uint32_t height = 0;
  REFERENCE_TIME avgTimePerFrame = 0;
  // The time of the first picture shown, 90 kHz (see TimeOrigin).
  std::optional<int64_t> firstPts;
};

class DemuxSession {
 public:
  struct Sink {
    // index: the output (video streams first).
    std::function<void(size_t index, PictureUnit&&)> picture;
    std::function<void(size_t index, AudioUnit&&)> audio;
  };

  explicit DemuxSession(const ProbeResult& probe);

  // An audio PES packet longer than this is handed on in pieces.
  static constexpr size_t kMaxAudioUnit = 1u << 20;

  // Feeds the start of the file until the streams are known or `bytes`
  // have been read; `read` gives the bytes at an offset (fewer at the end).
  // False when no video stream was found.
  using Reader = std::function<size_t(int64_t offset, uint8_t* data, size_t size)>;
  bool Prescan(const Reader& read, int64_t limit);

  const std::vector<OutputStream>& Outputs() const { return outputs_; }

  // Delivery: pieces of the file from `offset` on; midStream when they do
  // not start at the file's start (see PictureCutter::Reset), pastFirstIntra
  // when they start after the stream's first intra picture (see
  // PictureEvents::Reset).
  void Start(Sink sink, bool midStream = false, bool pastFirstIntra = false);
  void Feed(int64_t offset, const uint8_t* data, size_t size);
  void Finish();
  // Before feeding from elsewhere (a seek).
  void Reset(bool midStream = false, bool pastFirstIntra = false);

 private:
  void OnStream(const DemuxStream& stream);
  void OnPayload(const DemuxPayload& payload);
  void OnUnit(uint32_t key, SPL::StreamStateHelper* source, PesStarts* starts);
  // A picture of video output `index`: delivered, or during the pre-scan
  // looked at for the headers a decoder needs first.
  void OnPicture(size_t index, PictureUnit&& unit);
  std::optional<size_t> IndexOf(uint32_t key) const;
  // Feeds from `offset` until `done` says so, `limit` is reached or the
  // file ends (which finishes the parse); the offset reached. While the
  // demultiplexer awaits named video the bound stays `limit` bytes ahead.
  int64_t FeedUntil(const Reader& read, int64_t offset, int64_t limit, const std::function<bool()>& done);
  bool HeadersKnown() const;

  ProbeResult probe_;
  std::unique_ptr<SplDemuxer> demuxer_;
  std::vector<DemuxStream> found_;
  std::vector<OutputStream> outputs_;
  struct VideoCut {
    VideoCut(outside::VideoCodec codec, PictureCutter::Sink sink) : cutter(std::move(sink)), events(codec, cutter) {}
    PictureCutter cutter;
    PictureEvents events;
  };
  std::vector<std::unique_ptr<VideoCut>> cuts_;  // per output, null for audio
  Sink sink_;
  bool delivering_ = false;
  void FlushAudio(size_t index);
  std::vector<AudioUnit> audio_;  // per output, the PES packet under way
  // Pre-scan: each video stream's headers (once found) and time origin.
  std::vector<std::optional<std::vector<uint8_t>>> firstHeaders_;
  std::vector<TimeOrigin> origins_;
};

}  // namespace quellmar
