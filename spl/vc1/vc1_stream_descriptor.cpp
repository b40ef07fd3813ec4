/*
 * Probes a buffer for VC-1 in a fixed order: sequence layer, entry point, picture. One parser
 * walks forward through all three stages, so each goes on where the one before stopped. The resume
 * position points into the caller's data and is therefore not taken over by a copy.
 */
#include "spl/vc1/vc1_stream_descriptor.h"

#include "spl/ves/ves_parser.h"

namespace SPL_VC1 {

VC1StreamDescriptor::VC1StreamDescriptor(const VC1StreamDescriptor& other)
    : BaseStreamDetector(other),
      sequenceLayer_(other.sequenceLayer_),
      entryPoint_(other.entryPoint_),
      pictureLayer_(other.pictureLayer_) {}

VC1StreamDescriptor& VC1StreamDescriptor::operator=(const VC1StreamDescriptor& other) {
  if (this == &other) return *this;
  BaseStreamDetector::operator=(other);
  sequenceLayer_ = other.sequenceLayer_;
  entryPoint_ = other.entryPoint_;
  pictureLayer_ = other.pictureLayer_;
  resumePos_ = nullptr;
  return *this;
}

bool VC1StreamDescriptor::Detect(const uint8_t* data, uint32_t size) {
  // Until a sequence layer turns up, the last 100 bytes are to be kept: from byte 900 of 1000, or
  // everything in a shorter buffer.
  resumePos_ = size > 100 ? data + size - 100 : data;
  sequenceLayer_ = VC1HdrSequenceLayer();
  entryPoint_ = VC1HdrEntryPoint();
  pictureLayer_ = VC1HdrPictureLayer();
  if (!data) return false;
  SPL_VES::VESParser parser;
  parser.SetData(data, size);
  const uint8_t* const end = data + size;
  auto left = [end](const uint8_t* p) { return static_cast<uint32_t>(end - p); };

  // The first advanced-profile sequence layer.
  const uint8_t* sequence = nullptr;
  while (const uint8_t* p = parser.FindNext()) {
    if (sequenceLayer_.Parse(p, left(p)) && sequenceLayer_.IsValid()) {
      sequence = p;
      break;
    }
    if (sequenceLayer_.IsTruncated()) {
      // The rest of the header comes with the caller's next data.
      resumePos_ = p;
      return false;
    }
  }
  if (!sequence) return false;
  // From here on a failed attempt resumes at the sequence layer, as the later headers cannot be
  // read without it.
  resumePos_ = sequence;

  const uint8_t* p = parser.FindNext();
  while (p && !entryPoint_.ParseInContext(p, left(p), sequenceLayer_)) p = parser.FindNext();
  if (!p) return false;
  const uint8_t* next = parser.FindNext();
  if (!next) return false;
  // The unit after the entry point marks where the configuration bytes end.
  SetConfigData(sequence, static_cast<uint32_t>(next - sequence));

  for (p = next; p; p = parser.FindNext()) {
    if (pictureLayer_.ParseInContext(p, left(p), sequenceLayer_, entryPoint_)) {
      SetDetected(true);
      return true;
    }
  }
  return false;
}

}  // namespace SPL_VC1
