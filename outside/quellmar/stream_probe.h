#pragma once
// Which kind of file the first bytes show, tested in the index builder's
// order so that the demultiplexer accepts exactly the files the index
// builder indexes: foreign containers are refused first, multiplexes come
// before elementary streams, audio-only files are refused.

#include <cstddef>
#include <cstdint>

#include "outside/common/outside_media_types.h"
#include "outside/quellmar/picture_period.h"
#include "outside/quellmar/spl_demuxer.h"
#include "platform/com/hresult.h"

namespace quellmar {

// The container code the demultiplexer reports through its configuration.
enum ContainerCode : int32_t {
  Code_SystemStream = 1,
  Code_ProgramStream = 2,
  Code_TransportStream = 3,
  Code_MpegVideo = 4,
  Code_PVA = 5,
  Code_H264 = 8,
  Code_MPEG4 = 9,
  Code_VC1 = 10,
  Code_H263 = 11,
};

struct ProbeResult {
  HRESULT hr = E_FAIL;  // S_OK, or VFW_E_TYPE_NOT_ACCEPTED
  Container container = Container::Elementary;
  uint32_t packetSize = 188;
  int32_t code = 0;
  outside::VideoCodec video = outside::VideoCodec::Mpeg2;  // elementary streams
  // Elementary streams: the picture period their headers give (100 ns,
  // whole, as the media type and the index have it) and exact.
  REFERENCE_TIME framePeriod = 0;
  PicturePeriod picturePeriod;
  // MPEG-4 Part 2 elementary streams: the VOL's vop_time_increment_resolution.
  uint32_t vopTimeResolution = 0;
  // H.263 elementary streams: the picture size of the first picture header
  // (the stream has no other header that says it); 0 when unknown.
  uint32_t width = 0;
  uint32_t height = 0;
};

// Bytes of the file's start the probe looks at.
inline constexpr size_t kProbeBytes = 1'250'000;

ProbeResult ProbeStream(const uint8_t* data, size_t size);

}  // namespace quellmar
