#include "spl/h263/h263_stream_descriptor.h"

#include "spl/h263/h263_parser.h"

namespace SPL_H263 {

namespace {

// Pictures of one stream: the same source format, and the same extended one
// where both headers say it.
bool SameFormat(const H263HdrPicture& a, const H263HdrPicture& b) {
  if (a.source_format != b.source_format) return false;
  return a.ufep != 1 || b.ufep != 1 || a.extended_source_format == b.extended_source_format;
}

}  // namespace

H263StreamDescriptor::H263StreamDescriptor(const H263StreamDescriptor& other)
    : BaseStreamDetector(other), picture_(other.picture_) {}

H263StreamDescriptor& H263StreamDescriptor::operator=(const H263StreamDescriptor& other) {
  if (this == &other) return *this;
  BaseStreamDetector::operator=(other);
  picture_ = other.picture_;
  resumePos_ = nullptr;
  return *this;
}

bool H263StreamDescriptor::Detect(const uint8_t* data, uint32_t size) {
  resumePos_ = size > 100 ? data + size - 100 : data;
  picture_ = H263HdrPicture();
  if (!data) return false;
  H263Parser parser;
  parser.SetData(data, size);
  const uint8_t* const end = data + size;
  H263HdrPicture header;
  H263HdrPicture first;
  const uint8_t* runStart = nullptr;
  int count = 0;
  while (const uint8_t* p = parser.FindNext()) {
    if (!header.Parse(p, static_cast<uint32_t>(end - p))) {
      count = 0;
      continue;
    }
    if (count > 0 && !SameFormat(first, header)) count = 0;
    if (count == 0) {
      first = header;
      runStart = p;
    }
    if (++count == kPicturesNeeded) {
      picture_ = first;
      resumePos_ = runStart;
      SetDetected(true);
      return true;
    }
  }
  // A run that the data cut short goes on in the caller's next data.
  if (count > 0) resumePos_ = runStart;
  return false;
}

}  // namespace SPL_H263
