/*
 * Finds the first ADTS frame that a run of later frames confirms. Detect scans for candidates and
 * parses each one; FollowChain then walks on from it by frame length. Its three-way answer steers
 * the scan: a broken chain moves on to the next candidate, while too little data ends the attempt
 * with the resume position left at that candidate.
 */
#include "spl/aac/aac_stream_descriptor.h"

#include <cstring>

#include "spl/sync_scan.h"

namespace SPL_AAC {

namespace {

// Frames after the first that must follow it.
constexpr int kChainFrames = 4;
// A candidate needs more than this many bytes from its start.
constexpr uint32_t kMinimumCandidate = 24;

}  // namespace

AACStreamDescriptor::AACStreamDescriptor(const AACStreamDescriptor& other)
    : BaseStreamDetector(other), header_(other.header_), latmConfig_(other.latmConfig_) {}

AACStreamDescriptor& AACStreamDescriptor::operator=(const AACStreamDescriptor& other) {
  if (this == &other) return *this;
  BaseStreamDetector::operator=(other);
  header_ = other.header_;
  latmConfig_ = other.latmConfig_;
  // The pointer refers to data the other object was given, so it is not carried over.
  resumePos_ = nullptr;
  return *this;
}

bool AACStreamDescriptor::Detect(const uint8_t* data, uint32_t size, bool strict) {
  resumePos_ = nullptr;
  if (!data || size <= kMinimumCandidate) return false;
  // With 25 bytes this is data itself; p[1] stays readable at every candidate.
  const uint8_t* const lastCandidate = data + size - kMinimumCandidate - 1;
  for (const uint8_t* p = data; p <= lastCandidate; ++p) {
    p = static_cast<const uint8_t*>(std::memchr(p, 0xFF, static_cast<size_t>(lastCandidate - p) + 1));
    if (!p) break;
    // The rest of the sync word, as the header's parse first tests it.
    if ((p[1] & 0xF0) != 0xF0) continue;
    const uint32_t at = static_cast<uint32_t>(p - data);
    AACHdr first;
    if (!first.Parse(p, size - at)) continue;
    resumePos_ = p;
    const Chain chain = FollowChain(first, data, size, at, strict);
    if (chain == Chain::OutOfData) return false;
    if (chain == Chain::Broken) continue;
    header_ = first;
    SetConfigData(p, first.aac_frame_length);
    SetDetected(true);
    return true;
  }
  return false;
}

AACStreamDescriptor::Chain AACStreamDescriptor::FollowChain(const AACHdr& first, const uint8_t* data, uint32_t size,
                                                            uint32_t at, bool strict) const {
  AACHdr frames[kChainFrames];
  uint64_t position = at;
  uint32_t length = first.aac_frame_length;
  for (AACHdr& frame : frames) {
    position += length;
    if (!strict && position + 1 < size) {
      const uint8_t* sync = SPL::ScanSync(data + position, data + size - 2, 0xF0);
      if (!sync) return Chain::OutOfData;
      position = static_cast<uint64_t>(sync - data);
    }
    // Each follower needs at least the first frame's length left: with 200-byte frames from offset
    // 0, the last starts at 800 and size must reach 1000.
    if (position > size || size - position < first.aac_frame_length) return Chain::OutOfData;
    const uint32_t offset = static_cast<uint32_t>(position);
    if (!frame.Parse(data + offset, size - offset)) return Chain::Broken;
    length = frame.aac_frame_length;
  }
  // Compared only once all four have parsed, so running short of data is reported ahead of a
  // mismatch.
  for (const AACHdr& frame : frames) {
    if (frame.Differs(first)) return Chain::Broken;
  }
  return Chain::Found;
}

}  // namespace SPL_AAC
