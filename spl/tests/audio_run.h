#pragma once
// Runs audio elementary-stream bytes through the library's processors (AAC,
// AC-3 or MPEG audio) and returns the frames a listener of the stream heard.

#include <cstdint>
#include <ostream>
#include <vector>

#include "spl/tests/feed.h"

namespace spl_test {

enum class AudioFormat { Aac, Ac3, MpegAudio };

struct AudioFrame {
  int64_t offset = 0;    // file offset of the header
  int64_t length = 0;    // bytes of the frame, from its header
  int64_t duration = 0;  // 100 ns units
  int32_t samplingRate = 0;
  int32_t channels = 0;
  bool operator==(const AudioFrame&) const = default;
};
std::ostream& operator<<(std::ostream& out, const AudioFrame& frame);

// One piece of payload at its file offset, as a container hands it on.
struct PayloadPiece {
  int64_t offset = 0;
  std::vector<uint8_t> bytes;
  bool unitStart = false;  // the first piece of a PES packet's payload
};

// A bare stream read as the analysis session reads a file.
std::vector<AudioFrame> RunAudio(AudioFormat format, const std::vector<uint8_t>& bytes, const FeedOptions& options = {});
// Payload pieces handed to the in-place processor one by one, then Flush.
std::vector<AudioFrame> RunAudioPieces(AudioFormat format, const std::vector<PayloadPiece>& pieces);

}  // namespace spl_test
