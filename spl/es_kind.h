#pragma once
// The codec hint a container passes to each new elementary stream and its
// payload detector.

#include <cstdint>

namespace SPL {

enum E_ESKind : int32_t {
  ESKind_None = 0,          // not given: the detector decides from the stream id class
  ESKind_MPEGVideo = 1,
  ESKind_MPEGAudio = 2,
  ESKind_AC3 = 3,
  ESKind_AAC = 4,
  ESKind_Private1 = 5,      // private stream 1 carrying sub-streams
  ESKind_Private2 = 6,
  ESKind_MPEG4Visual = 7,
  ESKind_H264 = 8,
  ESKind_VC1 = 9,           // hinted by the transport stream; PES stream id 0xFD in program streams
  ESKind_AACLATM = 10,      // AAC in LATM/LOAS, hinted by the transport stream (the AAC probe's LOAS test)
  ESKind_AES3 = 11,         // SMPTE 302M, hinted by the transport stream
  ESKind_DVBSubtitle = 12,  // hinted by the transport stream
  ESKind_Padding = 14,
  ESKind_UnknownSubStream = 18,  // private stream 1 with a sub-stream id outside the DVD ranges
};

}  // namespace SPL
