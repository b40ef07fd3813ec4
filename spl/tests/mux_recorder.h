#pragma once
// Listens to a multiplex container (program stream, MPEG-1 system stream,
// PVA) and to every final stream it announces, as the analysis session's
// consumers do, and keeps what they heard: the packets with their time
// stamps, the streams in announce order, their payload, and the headers of
// the formats inside them.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "spl/base_notify.h"
#include "spl/base_stream.h"
#include "spl/stream_id.h"
#include "spl/stream_state_helper.h"

namespace spl_test {

struct PacketRecord {
  uint8_t streamId = 0;
  uint8_t subStreamId = 0;
  int64_t offset = 0;
  bool hasPTS = false;
  bool hasDTS = false;
  int64_t pts = 0;
  int64_t dts = 0;
};

struct StreamRecord {
  SPL::StreamID id;
  // "MPEG video", "MPEG audio", "AC-3", "AAC", "LPCM", "sub-picture",
  // "MPEG-4 visual", "VC-1", "H.264", or "" for a plain stream.
  std::string format;
  int64_t payloadBytes = 0;  // announced by the container's elementary stream
  // Offsets of the format's headers: pictures (VOPs, the first slice of an
  // H.264 picture), audio frames, LPCM and sub-picture headers.
  std::vector<int64_t> headers;
  std::vector<uint32_t> values;  // a header field per header (number_of_frame_header, spu_word)
};

class MuxRecorder : public SPL::BaseNotify {
 public:
  void Notify(SPL::StreamStateHelper* source) override;

  std::vector<PacketRecord> packets;
  std::vector<StreamRecord> streams;
  int packs = 0;
  int systemHeaders = 0;

 private:
  void Adopt(SPL::BaseStream* stream);
  void OnContainer(SPL::StreamStateHelper* source, SPL::BaseStream* current, int32_t newStreamState);
  std::map<const SPL::StreamStateHelper*, size_t> owners_;
};

}  // namespace spl_test
