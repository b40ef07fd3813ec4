/*
 * Recognises an audio stream by walking from frame to frame within one block of data. The parser
 * offers candidate syncs, the header class parses and compares them, and each accepted frame's
 * length sets where the search for the next one starts. The match count lives only inside a call,
 * so a retry must see the earlier frames again.
 */
#include "spl/aes/aes_stream_descriptor.h"

#include "spl/aes/aes_parser.h"

namespace SPL_AES {

namespace {

// Frames after the first that make a detection.
constexpr int kMatches = 6;
// Bytes of the header itself.
constexpr uint32_t kHeaderSize = 4;

}  // namespace

AESStreamDescriptor::AESStreamDescriptor(const AESStreamDescriptor& other)
    : BaseStreamDetector(other), reference_(other.reference_) {}

AESStreamDescriptor& AESStreamDescriptor::operator=(const AESStreamDescriptor& other) {
  if (this == &other) return *this;
  BaseStreamDetector::operator=(other);
  reference_ = other.reference_;
  // Points into the data of other's last Detect, so it is not carried over.
  resumePos_ = nullptr;
  return *this;
}

bool AESStreamDescriptor::Detect(const uint8_t* data, uint32_t size, bool strict) {
  resumePos_ = nullptr;
  if (!data) return false;
  const uint8_t* const end = data + size;
  auto left = [end](const uint8_t* p) { return static_cast<uint32_t>(end - p); };
  AESParser parser;
  parser.SetData(data, size);
  const uint8_t* previous = nullptr;
  while (const uint8_t* p = parser.FindNext()) {
    if (reference_.Parse(p, left(p))) {
      previous = p;
      break;
    }
  }
  if (!previous) return false;
  resumePos_ = previous;
  const uint32_t length = static_cast<uint32_t>(reference_.frame_length);
  // Asks for the whole frame plus four bytes more: a frame of 400 bytes needs 404 from its start.
  if (left(previous) - kHeaderSize < length) return false;
  parser.Skip(length);
  int matches = 0;
  for (;;) {
    const uint8_t* next = parser.FindNext();
    if (!next) {
      resumePos_ = data;
      return false;
    }
    const uint32_t expected = static_cast<uint32_t>(reference_.frame_length);
    if (strict && next - previous != expected) return false;
    AESHdr frame;
    if (!frame.Parse(next, left(next))) {
      // Lenient: the previous frame stays the reference and the search
      // goes on after this false sync.
      if (strict || left(next) < expected) return false;
      continue;
    }
    if (frame.Differs(reference_)) return false;
    // The newest frame becomes the reference, so the next distance and comparison are measured
    // from it, not from the first frame.
    reference_ = frame;
    if (++matches >= kMatches) {
      SetDetected(true);
      return true;
    }
    previous = next;
    if (left(next) < static_cast<uint32_t>(frame.frame_length)) return false;
    parser.Skip(static_cast<uint32_t>(frame.frame_length));
  }
}

}  // namespace SPL_AES
