#pragma once
// The ADTS probe: true at the first frame that four more frames follow, each
// parsing and alike in sampling rate and channels. Strict (the default), each
// frame must start exactly where the previous one ends; lenient, the next
// sync word at or after that point is taken. The first frame's bytes become
// the configuration bytes and its header is kept.
//
// The LOAS test recognises AAC in LATM instead: one AudioSyncStream frame
// that carries its StreamMuxConfig is enough, so a container runs it on the
// first bytes of each of its packets.

#include <cstdint>

#include "spl/aac/aac_audio_specific_config.h"
#include "spl/aac/aac_hdr.h"
#include "spl/base_stream_detector.h"

namespace SPL_AAC {

class AACStreamDescriptor : public SPL::BaseStreamDetector {
 public:
  AACStreamDescriptor() = default;
  // Keeps the detection and the header; the resume position starts empty.
  AACStreamDescriptor(const AACStreamDescriptor& other);
  AACStreamDescriptor& operator=(const AACStreamDescriptor& other);

  bool Detect(const uint8_t* data, uint32_t size, bool strict = true);

  // The LOAS test: true when data starts with an AudioSyncStream frame (sync
  // word 0x2B7) whose StreamMuxConfig and the payload lengths of its
  // sub-frames parse, each payload fitting the frame.
  bool DetectLOAS(const uint8_t* data, uint32_t size);

  // The first frame of the last successful Detect.
  const AACHdr& GetHeader() const { return header_; }
  // The config of the first stream of the last successful LOAS test.
  const AACAudioSpecificConfig& GetLATMConfig() const { return latmConfig_; }
  // The last candidate frame whose header parsed in the last Detect's data
  // (null when none did): a caller that buffers data keeps the bytes from
  // there for the next attempt.
  const uint8_t* GetResumePos() const { return resumePos_; }

 private:
  enum class Chain { Found, Broken, OutOfData };
  Chain FollowChain(const AACHdr& first, const uint8_t* data, uint32_t size, uint32_t at, bool strict) const;

  AACHdr header_;
  AACAudioSpecificConfig latmConfig_;
  const uint8_t* resumePos_ = nullptr;
};

}  // namespace SPL_AAC
