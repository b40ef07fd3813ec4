#pragma once
// Identity of a stream: the key of a container's stream maps.

#include <cstdint>

namespace SPL {

struct StreamID {
  uint32_t program = 0;      // program number; 0 outside transport streams
  uint8_t streamId = 0;      // PES stream_id; 0 when none is known
  uint8_t subStreamId = 0;   // first payload byte of private stream 1 (DVD sub-stream), or 0
  uint32_t pid = 0;          // transport-stream PID; 0 outside transport streams
  bool isTS = false;         // the identity of a transport-stream PID

  constexpr StreamID() = default;
  constexpr StreamID(uint32_t program, uint8_t streamId, uint8_t subStreamId, uint32_t pid, bool isTS)
      : program(program), streamId(streamId), subStreamId(subStreamId), pid(pid), isTS(isTS) {}

  // Transport-stream ids order by PID; the others by program, stream id and
  // sub-stream id. One map holds ids of one kind, so the left operand decides.
  bool operator<(const StreamID& other) const {
    if (isTS) return pid < other.pid;
    if (program != other.program) return program < other.program;
    if (streamId != other.streamId) return streamId < other.streamId;
    return subStreamId < other.subStreamId;
  }
  bool operator==(const StreamID& other) const = default;
};
static_assert(sizeof(StreamID) == 16);

// PES stream_id classes (ISO/IEC 13818-1 Table 2-22).
constexpr bool IsVideoStream(uint8_t id) { return id >= 0xE0 && id <= 0xEF; }
constexpr bool IsAudioStream(uint8_t id) { return id >= 0xC0 && id <= 0xDF; }
constexpr bool IsPrivateStream1(uint8_t id) { return id == 0xBD; }
constexpr bool IsPaddingStream(uint8_t id) { return id == 0xBE; }
constexpr bool IsPrivateStream2(uint8_t id) { return id == 0xBF; }
constexpr bool IsVideoStream(const StreamID& id) { return IsVideoStream(id.streamId); }
constexpr bool IsAudioStream(const StreamID& id) { return IsAudioStream(id.streamId); }
constexpr bool IsPrivateStream1(const StreamID& id) { return IsPrivateStream1(id.streamId); }
constexpr bool IsPaddingStream(const StreamID& id) { return IsPaddingStream(id.streamId); }
constexpr bool IsPrivateStream2(const StreamID& id) { return IsPrivateStream2(id.streamId); }

// DVD sub-stream ids of private stream 1.
constexpr bool IsSubStreamAudio(uint8_t id) { return id >= 0x80 && id <= 0x9F; }  // AC-3, DTS, SDDS
constexpr bool IsSubStreamLPCM(uint8_t id) { return id >= 0xA0 && id <= 0xBF; }
constexpr bool IsSubStreamSubPicture(uint8_t id) { return id >= 0x20 && id <= 0x3F; }

}  // namespace SPL
