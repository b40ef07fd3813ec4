#pragma once
// The packet layer of the multiplexes: transport stream (188, 192 or 204
// byte packets), program stream, MPEG-1 system stream and PVA. Bytes come
// in pieces of any size; each elementary stream's PES payload is handed on
// with the file offset of the packet it came from and, at the start of a
// PES packet, its presentation time. An elementary stream file passes
// through whole as one stream.
//
// Streams are announced in the order the multiplex declares them (the
// program map of a transport stream) or first carries them.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "outside/common/outside_media_types.h"

namespace quellmar {

enum class Container { Transport, Program, System, Pva, Elementary };

enum class StreamClass { Video, Audio, Unknown };

struct DemuxStream {
  uint32_t key = 0;  // PID, stream id (sub-stream id << 8 for private stream 1), or 0
  StreamClass cls = StreamClass::Unknown;
  // Known from the multiplex's tables (transport streams); otherwise found
  // from the payload.
  std::optional<outside::VideoCodec> video;
  outside::AudioCodec audio = outside::AudioCodec::Other;
};

struct DemuxPayload {
  uint32_t key = 0;
  const uint8_t* data = nullptr;
  size_t size = 0;
  int64_t packetOffset = 0;
  bool pesStart = false;
  std::optional<int64_t> pts;  // 90 kHz
};

class PacketDemuxer {
 public:
  struct Sink {
    std::function<void(const DemuxStream&)> stream;
    std::function<void(const DemuxPayload&)> payload;
  };

  // packetSize: the transport stream's; ignored by the other containers.
  PacketDemuxer(Container container, uint32_t packetSize, Sink sink);

  // `offset` is the file offset of data[0]; a piece that does not follow
  // the last one restarts the parse there (a seek).
  void Feed(int64_t offset, const uint8_t* data, size_t size);
  // The end of the file: a partial packet is passed over.
  void Finish() {}
  // Streams known already (from a pre-scan): a reading that starts past
  // the tables still finds them. They are not announced again.
  void Preset(const std::vector<DemuxStream>& streams) { streams_ = streams; }
  // Forget partial packets (before a seek); announced streams are kept.
  void Reset();

  // A transport stream's program tables were read and every stream they
  // name was announced.
  bool TablesComplete() const { return tablesComplete_; }

 private:
  void ParseTransport();
  void ParseTsPacket(const uint8_t* p, int64_t offset);
  void ParsePat(const uint8_t* section, size_t size);
  void ParsePmt(uint16_t pid, const uint8_t* section, size_t size);
  void ParseProgram(bool pva);
  bool ParsePesPacket(size_t at, size_t total, int64_t packetOffset);
  size_t ParsePva(size_t at);
  // A PES header at data: its payload start and time; 0 when not a header.
  size_t PesHeader(const uint8_t* data, size_t size, std::optional<int64_t>* pts) const;
  void Announce(const DemuxStream& stream);
  bool Known(uint32_t key) const;
  void Deliver(uint32_t key, const uint8_t* data, size_t size, int64_t offset, bool start,
               std::optional<int64_t> pts);

  struct PidState {
    uint16_t pid = 0;
    bool started = false;       // a PES start was seen
    std::vector<uint8_t> head;  // a PES header cut by a packet boundary
    int64_t headOffset = 0;
  };
  struct SectionState {
    uint16_t pid = 0;
    std::vector<uint8_t> data;
  };

  Container container_;
  uint32_t packetSize_;
  Sink sink_;
  std::vector<uint8_t> buffer_;
  int64_t bufferOffset_ = 0;  // file offset of buffer_[0]
  bool any_ = false;
  std::vector<DemuxStream> streams_;
  std::vector<PidState> pids_;
  std::vector<SectionState> sections_;
  std::vector<uint16_t> pmtPids_;
  std::vector<uint16_t> pmtsRead_;
  bool tablesComplete_ = false;
};

}  // namespace quellmar
