/*
 * Detects AC-3 by walking a chain of sync frames with one parser. The first header that parses
 * starts the chain, and from then on each exit is a final answer, so the outer search is not
 * resumed. reference_ moves along the chain and stays changed after a failure.
 */
#include "spl/ac3/ac3_stream_descriptor.h"

#include "spl/ac3/ac3_parser.h"

namespace SPL_AC3 {

namespace {

// Matching frames that make a detection.
constexpr int kMatches = 6;
// Bytes kept for the next attempt of a caller that buffers data.
constexpr uint32_t kResumeTail = 100;

}  // namespace

AC3StreamDescriptor::AC3StreamDescriptor(const AC3StreamDescriptor& other)
    : BaseStreamDetector(other), reference_(other.reference_) {}

AC3StreamDescriptor& AC3StreamDescriptor::operator=(const AC3StreamDescriptor& other) {
  if (this == &other) return *this;
  BaseStreamDetector::operator=(other);
  reference_ = other.reference_;
  resumePos_ = nullptr;
  return *this;
}

bool AC3StreamDescriptor::Detect(const uint8_t* data, uint32_t size, bool strict) {
  resumePos_ = size > kResumeTail ? data + size - kResumeTail : data;
  if (!data) return false;
  const uint8_t* const end = data + size;
  auto left = [end](const uint8_t* p) { return static_cast<uint32_t>(end - p); };
  AC3Parser parser;
  parser.SetData(data, size);
  int matches = 0;
  while (const uint8_t* start = parser.FindNext()) {
    if (!reference_.Parse(start, left(start))) continue;
    const uint8_t* previous = start;
    for (;;) {
      parser.Skip(reference_.frame_size);
      const uint8_t* next = parser.FindNext();
      if (!next) return false;
      if (strict && next - previous != reference_.frame_size) return false;
      AC3Hdr frame;
      if (!frame.Parse(next, left(next))) return false;
      if (!frame.Differs(reference_)) {
        // The Parse above needs 8 bytes, so the subtraction cannot wrap; with 768-byte frames the
        // end rule applies below 1540 bytes left.
        ++matches;
        // Data that ends within two frames cannot show more.
        if (matches >= kMatches || left(next) - 4 < 2u * frame.frame_size) {
          reference_ = frame;
          SetDetected(true);
          return true;
        }
      } else if (strict) {
        return false;
      }
      // Moving the reference makes the next step use this frame's own size, as 834 and 836 bytes
      // may alternate at 44.1 kHz and 192 kbit/s.
      reference_ = frame;
      previous = next;
    }
  }
  return false;
}

}  // namespace SPL_AC3
