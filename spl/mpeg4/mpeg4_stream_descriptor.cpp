/*
 * Searches a buffer of MPEG-4 visual data for a video object layer and then for an I-VOP that
 * parses with it. One parser walks the units forward, so the second loop goes on where the first
 * stopped. Each Detect starts over with an empty layer, and on failure the resume position tells
 * the caller what to keep.
 */
#include "spl/mpeg4/mpeg4_stream_descriptor.h"

#include "spl/mpeg4/mpeg4_hdr_vid_obj_plane.h"
#include "spl/mpeg4/mpeg4_hdr_vis_obj_start.h"
#include "spl/mpeg4/mpeg4_parser.h"

namespace SPL_MPEG4 {

MPEG4StreamDescriptor::MPEG4StreamDescriptor(const MPEG4StreamDescriptor& other)
    : BaseStreamDetector(other), vidObjLayer_(other.vidObjLayer_) {}

MPEG4StreamDescriptor& MPEG4StreamDescriptor::operator=(const MPEG4StreamDescriptor& other) {
  if (this == &other) return *this;
  BaseStreamDetector::operator=(other);
  vidObjLayer_ = other.vidObjLayer_;
  // The position points into a buffer given to the other object, so it is not taken over.
  resumePos_ = nullptr;
  return *this;
}

bool MPEG4StreamDescriptor::Detect(const uint8_t* data, uint32_t size) {
  // The default is to keep the last 100 bytes: with 250 bytes, those from offset 150.
  resumePos_ = size > 100 ? data + size - 100 : data;
  vidObjLayer_ = MPEG4HdrVidObjLayer();
  if (!data) return false;
  MPEG4Parser parser;
  parser.SetData(data, size);
  const uint8_t* const end = data + size;
  auto left = [end](const uint8_t* p) { return static_cast<uint32_t>(end - p); };

  // The first layer that parses, with the visual object header before it.
  MPEG4HdrVisObjStart visualObject;
  MPEG4HdrVisObjStart unit;
  const uint8_t* layer = nullptr;
  while (const uint8_t* p = parser.FindNext()) {
    if (unit.Parse(p, left(p))) {
      visualObject = unit;
      continue;
    }
    if (vidObjLayer_.Parse(p, left(p), visualObject.IsValid() ? &visualObject : nullptr)) {
      layer = p;
      break;
    }
    if (vidObjLayer_.IsTruncated()) {
      // The rest of the layer comes with the caller's next data.
      resumePos_ = p;
      return false;
    }
  }
  if (!layer) return false;
  // An attempt that fails from here on needs the layer again, so the data is kept from its start.
  resumePos_ = layer;
  const uint8_t* next = parser.FindNext();
  if (!next) return false;
  SetConfigData(layer, static_cast<uint32_t>(next - layer));

  MPEG4HdrVidObjPlane vop;
  for (const uint8_t* p = next; p; p = parser.FindNext()) {
    if (vop.Parse(p, left(p), vidObjLayer_) && vop.vop_coding_type == Vop_I) {
      SetDetected(true);
      return true;
    }
  }
  return false;
}

}  // namespace SPL_MPEG4
