#pragma once
// A file read by the parsing library as the index builder reads it: the
// packet layer of the multiplexes (transport stream of 188, 192 or 204 byte
// packets, program stream, MPEG-1 system stream, PVA) with the index
// builder's container processors and option set, or a video elementary
// stream with its codec's processor. The streams it finds, the order it
// announces them in and the bytes each PES payload holds are the index
// builder's; each payload carries the offset of the packet its PES packet
// starts in by the same rules the index builder's entries are given theirs,
// and the units the library reads in a video stream (headers, slices) are
// passed on with that stream's packet starts, so pictures are found where
// the index builder finds them. An elementary stream is one video stream,
// key 0, whose bytes are its payload.
//
// Use: Feed the start of the file until DetectionComplete() (or a bound),
// then EndDetection(), which announces the streams; Reset() and feed from
// any offset for delivery. Bytes come in pieces of any size.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "indexbuilder/spl_variant/container_listener.h"
#include "indexbuilder/spl_variant/packet_starts.h"
#include "outside/common/outside_media_types.h"
#include "outside/quellmar/elementary_processor.h"
#include "outside/quellmar/pes_starts.h"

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
  int64_t fileOffset = 0;    // of data[0]
  int64_t packetOffset = 0;  // of the packet the PES packet starts in
  bool pesStart = false;
  std::optional<int64_t> pts;  // 90 kHz
};

class SplDemuxer final : public SPL_INDEX::ContainerListener {
 public:
  struct Sink {
    std::function<void(const DemuxStream&)> stream;
    std::function<void(const DemuxPayload&)> payload;
    // A unit of a video stream: source announces it; starts are the
    // stream's packet starts (with their stamps), null for an elementary
    // stream.
    std::function<void(uint32_t key, SPL::StreamStateHelper* source, PesStarts* starts)> unit;
  };

  // Null when memory runs out. packetSize: the transport stream's; video:
  // an elementary stream's codec.
  static std::unique_ptr<SplDemuxer> Make(Container container, uint32_t packetSize, outside::VideoCodec video,
                                          Sink sink);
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
  // No video is detected yet and a transport stream's tables name video
  // whose first packet has not come: the caller reads on past its bound.
  bool AwaitsNamedVideo();
  // Ends detection: the streams found are announced, in the index
  // builder's order. False when none was.
  bool EndDetection();
  // Streams found only after their first packets were passed over (a
  // transport stream whose first tables were damaged) and not detected yet
  // start their detection over: the caller feeds the file again from its
  // start. Whether there was one.
  bool RestartLateDetection();

  void OnTsPacket(int64_t offset, const SPL_TS::TSPacketHdr& header) override;

 private:
  struct Stream;
  SplDemuxer(Container container, Sink sink);
  SPL::ParserProcessorBase& Processor();
  void Run(bool last);
  void OnNewStream(SPL::BaseStream* child) override;
  void OnNewPid(SPL_TS::TSStreamPID& pid) override;
  void OnUnit(SPL::StreamStateHelper* source, int32_t state, SPL::BaseEvent* event, const void* tag) override;
  // The stream whose packets (or, with inner, whose units) source announces.
  Stream* Find(SPL::StreamStateHelper* source, bool* inner = nullptr);
  void OnHeader(Stream& stream, SPL::StreamStateHelper* source, SPL::BaseEvent* event);
  void OnPayload(Stream& stream, const SPL::BaseEvent& event);

  Container container_;
  std::unique_ptr<SPL_INDEX::ContainerProcessor> processor_;  // a multiplex's
  ElementaryProcessor elementary_;                            // or an elementary stream's
  outside::VideoCodec video_ = outside::VideoCodec::Mpeg2;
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
