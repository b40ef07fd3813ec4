/*
 * Cuts an MPEG video elementary stream into coded pictures and slices for the tests. A single pass
 * over the start codes keeps the latest headers, and the first slice after a picture header turns
 * them into a CodedPicture with its walk parameters. SlicesOf then searches that picture's byte
 * range again for its slices.
 */
#include "outside/ostrevin/tests/mpeg2_coded_pictures.h"

#include "spl/ves/ves_picture_coding_ext.h"
#include "spl/ves/ves_picture_hdr.h"
#include "spl/ves/ves_seq_ext.h"
#include "spl/ves/ves_seq_hdr.h"

namespace ostrevin_test {
namespace {

std::vector<size_t> StartCodes(const std::vector<uint8_t>& s, size_t from, size_t to) {
  std::vector<size_t> at;
  // Asks for the code byte after the prefix to lie inside the range, so callers may read offset 3.
  // Adding to i, not subtracting from `to`, avoids wrapping on very short input.
  for (size_t i = from; i + 3 < to; ++i)
    if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1) at.push_back(i);
  return at;
}

bool IsSlice(uint8_t code) { return code >= 1 && code <= 0xAF; }

}  // namespace

std::vector<CodedPicture> SplitCodedPictures(const std::vector<uint8_t>& s) {
  std::vector<CodedPicture> pictures;
  SPL_VES::VESSeqHdr seq;
  SPL_VES::VESSeqExt seqExt;
  SPL_VES::VESPictureHdr picture;
  SPL_VES::VESPictureCodingExt codingExt;
  bool haveSeqExt = false, haveCodingExt = false, inPicture = false;
  int gops = 0;
  const std::vector<size_t> codes = StartCodes(s, 0, s.size());
  for (size_t k = 0; k < codes.size(); ++k) {
    const size_t at = codes[k];
    const size_t next = k + 1 < codes.size() ? codes[k + 1] : s.size();
    const uint8_t* data = s.data() + at;
    const auto size = static_cast<uint32_t>(next - at);
    const uint8_t code = s[at + 3];
    if (IsSlice(code)) {
      // Only a picture's first slice opens an entry, when all its headers have been read; later
      // slices just move its end.
      if (inPicture) {
        CodedPicture p;
        p.params = ostrevin::Mpeg2WalkParamsOf(seq, haveSeqExt ? &seqExt : nullptr, picture,
                                               haveSeqExt && haveCodingExt ? &codingExt : nullptr);
        p.q_scale_type = haveCodingExt && codingExt.q_scale_type;
        p.gop = gops;
        p.temporal_reference = picture.temporal_reference;
        p.begin = at;
        pictures.push_back(p);
        inPicture = false;
      }
      pictures.back().end = next;
      continue;
    }
    switch (code) {
      case 0xB3:
        seq.Parse(data, size);
        // The stream counts as MPEG-1 until a sequence extension follows this header.
        haveSeqExt = false;
        break;
      case 0xB5:
        // The upper four bits after the start code identify the extension: 1 for sequence, 8 for
        // picture coding.
        if (size > 4 && s[at + 4] >> 4 == 1) haveSeqExt = seqExt.Parse(data, size);
        if (size > 4 && s[at + 4] >> 4 == 8) haveCodingExt = codingExt.Parse(data, size);
        break;
      case 0xB8:
        ++gops;
        break;
      case 0x00:
        picture.Parse(data, size);
        haveCodingExt = false;
        inPicture = true;
        break;
      default:
        break;
    }
  }
  return pictures;
}

std::vector<SliceSpan> SlicesOf(const std::vector<uint8_t>& s, const CodedPicture& picture) {
  std::vector<SliceSpan> slices;
  const std::vector<size_t> codes = StartCodes(s, picture.begin, picture.end);
  // A span skips the four-byte start code, so a slice found at 100 begins at 104.
  for (size_t k = 0; k < codes.size(); ++k)
    if (IsSlice(s[codes[k] + 3])) slices.push_back({codes[k] + 4, k + 1 < codes.size() ? codes[k + 1] : picture.end});
  return slices;
}

}  // namespace ostrevin_test
