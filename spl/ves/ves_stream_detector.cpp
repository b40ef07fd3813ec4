#include "spl/ves/ves_stream_detector.h"

#include "spl/ves/ves_gop.h"
#include "spl/ves/ves_hdr_seq_display_ext.h"
#include "spl/ves/ves_hdr_user_data.h"
#include "spl/ves/ves_parser.h"
#include "spl/ves/ves_picture_hdr.h"

namespace SPL_VES {

VESStreamDetector::VESStreamDetector(const VESStreamDetector& other)
    : BaseStreamDetector(other), seqHdr_(other.seqHdr_), seqExt_(other.seqExt_) {}

VESStreamDetector& VESStreamDetector::operator=(const VESStreamDetector& other) {
  if (this == &other) return *this;
  BaseStreamDetector::operator=(other);
  seqHdr_ = other.seqHdr_;
  seqExt_ = other.seqExt_;
  pictureCodingExt_ = VESPictureCodingExt();
  // The pointer refers to the data given to the other object's Detect, so it is not carried over.
  resumePos_ = nullptr;
  return *this;
}

bool VESStreamDetector::Detect(const uint8_t* data, uint32_t size) {
  // Until a sequence header is found, the last 100 bytes are to be kept, or all when there are
  // fewer: 250 bytes give offset 150.
  resumePos_ = size > 100 ? data + size - 100 : data;
  seqHdr_.Reset();
  seqExt_.Reset();
  pictureCodingExt_.Reset();
  if (!data) return false;
  VESParser parser;
  parser.SetData(data, size);
  const uint8_t* const end = data + size;
  auto left = [end](const uint8_t* p) { return static_cast<uint32_t>(end - p); };

  while (const uint8_t* p = parser.FindNext()) {
    if (!seqHdr_.Parse(p, left(p))) continue;
    resumePos_ = p;
    const uint8_t* q = parser.FindNext();
    if (!q) return false;
    if (seqExt_.Parse(q, left(q))) {
      q = parser.FindNext();
      if (!q) return false;
    }
    SetConfigData(p, static_cast<uint32_t>(q - p));

    // Step over any run of the headers that may come before a picture.
    VESSeqHdr seqHdr;
    // These locals are scratch: a repeated header is stepped over without touching seqHdr_ and
    // seqExt_, which belong to the configuration bytes.
    VESSeqExt seqExt;
    VESGop gop;
    VESHdrUserData userData;
    VESHdrSeqDisplayExt display;
    // A pass tries the types in a fixed order, so units in another order need more passes: user
    // data then a group takes two. The loop ends when a pass matches nothing.
    for (bool again = true; again;) {
      bool productive = false;
      for (SPL::BaseHeaderSimple* header : {static_cast<SPL::BaseHeaderSimple*>(&seqHdr),
                                            static_cast<SPL::BaseHeaderSimple*>(&seqExt),
                                            static_cast<SPL::BaseHeaderSimple*>(&gop),
                                            static_cast<SPL::BaseHeaderSimple*>(&userData)}) {
        if (!header->Parse(q, left(q))) continue;
        productive = true;
        q = parser.FindNext();
        if (!q) return false;
      }
      if (display.Parse(q, left(q))) {
        q = parser.FindNext();
        if (!q) return false;
        continue;
      }
      again = productive;
    }

    VESPictureHdr picture;
    if (picture.Parse(q, left(q)) &&
        (picture.picture_coding_type == Picture_I || picture.picture_coding_type == Picture_P)) {
      SetDetected(true);
      // Detection is settled; this search only fills pictureCodingExt_.
      while (const uint8_t* r = parser.FindNext()) {
        if (pictureCodingExt_.Parse(r, left(r))) break;
      }
      return true;
    }
  }
  return false;
}

}  // namespace SPL_VES
