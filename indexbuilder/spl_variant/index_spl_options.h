#pragma once
// The index builder's options of the parsing library. The library's
// containers keep the analyser's behaviour by default; the index builder,
// which follows only the first video stream, sets these:
//
// - Detection (SPL::DetectionRules): private stream 1 sub-streams in the
//   narrower DVD ranges (AC-3 0x80-0x87, LPCM 0xA0-0xAF); an unknown
//   sub-stream id ends that stream's sub-stream handling; an LPCM sub-stream
//   needs two plausible headers of one format; a sub-picture sub-stream is
//   recognised at its first packet start; padding, subtitles, sub-pictures
//   and AES3 audio get no stream (nothing of them reaches an index); MPEG
//   video passes over its slices and announces picture headers whose
//   coding type is damaged.
// - PES headers are read as far as they go: time stamps without checking
//   their marker bits (HasValidPTS tells whether the time is usable), a
//   flagged field PES_header_data_length leaves no room for is not read, a
//   header longer than its packet ends with it; such a header still hands
//   its payload on. MPEG-1 packet headers likewise; pack and system headers
//   are read whatever their marker bits hold. The container probes read
//   them so too.
// - In-place reassembly of units cut by packet boundaries: 1 MiB.
// - Transport streams (SPL_TS::TSOptions): the stream types it indexes or
//   must recognise; the PMT's CRC_32 checked; PMTs on PIDs 0x1FC8-0x1FCF
//   before any PAT; a program whose PMT has not come after 10 PMT sections
//   on another PID no longer holds up the pre-scan; the PID streams' PES
//   layer follows the two rules above.
//
// E_StreamKind is the index builder's name for the detected kinds: one
// symbolic set beside the library's SPL::E_ESKind, mapped to it.

#include <cstdint>

#include "spl/es_kind.h"
#include "spl/pes/detection_rules.h"
#include "spl/ts/ts_options.h"

namespace SPL_INDEX {

enum E_StreamKind : int32_t {
  StreamKind_None = 0,
  StreamKind_MPEGVideo = 1,
  StreamKind_MPEGAudio = 2,
  StreamKind_AC3 = 3,
  StreamKind_AAC = 4,
  StreamKind_AACLATM = 5,
  StreamKind_Private1 = 6,
  StreamKind_Private2 = 7,
  StreamKind_Padding = 8,
  StreamKind_MPEG4Visual = 9,
  StreamKind_H264 = 10,
  StreamKind_AES3 = 13,
  StreamKind_Subtitles = 14,
  StreamKind_Unprobed = 16,
  StreamKind_VC1 = 17,
  StreamKind_UnknownSubStream = 18,
};

// The library kind of an index builder kind, and back (ESKind_None and
// StreamKind_None for kinds the other side has not).
SPL::E_ESKind ToESKind(E_StreamKind kind);
E_StreamKind ToStreamKind(int32_t esKind);

const SPL::DetectionRules& IndexDetectionRules();
const SPL_TS::TSOptions& IndexTSOptions();

// PMT sections on one PID after which a missing PMT is given up.
inline constexpr uint32_t kPMTGraceSections = 10;

// PES headers: their flagged fields are read as far as they go, not checked;
// pack and system headers' marker bits are not checked either.
inline constexpr bool kCheckPESHeaderFields = false;

// Bytes an in-place processor reassembles of a unit cut by packet bounds.
inline constexpr uint32_t kInPlaceCapacity = 1u << 20;

// Applies the option set to a container processor's consumer and stream.
template <class Consumer, class Stream>
void ApplyIndexOptions(Consumer& consumer, Stream& stream) {
  if constexpr (requires { consumer.SetCheckHeaderFields(false); })
    consumer.SetCheckHeaderFields(kCheckPESHeaderFields);
  if constexpr (requires { stream.SetOptions(IndexTSOptions()); })
    stream.SetOptions(IndexTSOptions());
  else
    stream.SetDetectionRules(IndexDetectionRules());
}

}  // namespace SPL_INDEX
