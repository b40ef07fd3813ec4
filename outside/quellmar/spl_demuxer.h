#pragma once
// The packet layer of the multiplexes (transport stream of 188, 192 or 204
// byte packets, program stream, MPEG-1 system stream, PVA) on the parsing
// library, with the index builder's container processors and option set:
// the streams it finds, the order it announces them in and the bytes each
// PES payload holds are the index builder's, and each payload carries the
// offset of the packet its PES packet starts in by the same rules the index
// builder's entries are given theirs.
//
// Use: Feed the start of the file until DetectionComplete() (or a bound),
// then EndDetection(), which announces the streams; Reset() and feed from
// any offset for delivery. Bytes come in pieces of any size.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "outside/common/outside_media_types.h"
#include "spl/base_notify.h"

namespace SPL {
class BaseEvent;
class BaseStream;
}  // namespace SPL
namespace SPL_INDEX {
class ContainerProcessor;
}

namespace quellmar {

enum class Container { Transport, Program, System, Pva, Elementary };

enum class StreamClass { Video, Audio, Unknown };

struct DemuxStream {
  uint32_t key = 0;  // PID, or stream id (sub-stream id << 8 for private stream 1)
  StreamClass cls = StreamClass::Unknown;
  std::optional<outside::VideoCodec> video;
  outside::AudioCodec audio = outside::AudioCodec::Other;
};

struct DemuxPayload {
  uint32_t key = 0;
  const uint8_t* data = nullptr;
  size_t size = 0;
  int64_t packetOffset = 0;  // of the packet the PES packet starts in
  bool pesStart = false;
  std::optional<int64_t> pts;  // 90 kHz
};

class SplDemuxer final : public SPL::BaseNotify {
 public:
  struct Sink {
    std::function<void(const DemuxStream&)> stream;
    std::function<void(const DemuxPayload&)> payload;
  };

  // Null when memory runs out or the container is not a multiplex.
  // packetSize: the transport stream's.
  static std::unique_ptr<SplDemuxer> Make(Container container, uint32_t packetSize, Sink sink);
  ~SplDemuxer() override;
  SplDemuxer(const SplDemuxer&) = delete;
  SplDemuxer& operator=(const SplDemuxer&) = delete;

  // `offset` is the file offset of data[0]; a piece that does not follow
  // the last one restarts the parse there (a seek).
  void Feed(int64_t offset, const uint8_t* data, size_t size);
  // The end of the file: what is held is parsed as it stands.
  void Finish();
  // Forget partial packets (before feeding from elsewhere); streams stay.
  void Reset();

  // Every stream is known (a transport stream's tables read and each of
  // its streams detected, both PVA streams); program and system streams
  // are read to the caller's bound, as a stream may start late.
  bool DetectionComplete();
  // Ends detection: the streams found are announced, in the index
  // builder's order. False when none was.
  bool EndDetection();

  void Notify(SPL::StreamStateHelper* source) override;

 private:
  struct Stream;
  SplDemuxer(Container container, std::unique_ptr<SPL_INDEX::ContainerProcessor> processor, Sink sink);
  void Run(bool last);
  void OnStructural(SPL::StreamStateHelper* source, int32_t state);
  void NewStream(SPL::BaseStream* child);
  Stream* Find(SPL::StreamStateHelper* source);
  void OnHeader(Stream& stream, SPL::StreamStateHelper* source, SPL::BaseEvent* event);
  void OnPayload(Stream& stream, const SPL::BaseEvent& event);

  Container container_;
  std::unique_ptr<SPL_INDEX::ContainerProcessor> processor_;
  Sink sink_;
  std::vector<std::unique_ptr<Stream>> streams_;
  Stream* last_ = nullptr;  // the stream of the last event: most events follow one another
  // Transport streams: each PID's stream_type, from its program map.
  std::vector<std::pair<uint32_t, int32_t>> pidTypes_;
  // Bytes not yet parsed, from bufferOffset_; read_ of them are done with.
  std::vector<uint8_t> buffer_;
  size_t read_ = 0;
  int64_t bufferOffset_ = 0;
  bool any_ = false;
  uint64_t skip_ = 0;  // bytes of the input the processor asked to pass over
};

}  // namespace quellmar
