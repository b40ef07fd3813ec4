/*
 * Parses a picture parameter set, whose limits can depend on a sequence set that the peek lets a
 * caller find first.
 */
#include "spl/h264/h264_hdr_pict_par_set.h"

namespace SPL_H264 {

bool H264HdrPictParSet::ParseNal(const uint8_t* nal, uint32_t size, const H264HdrSeqParSet* sps) {
  Reset();
  if (!ReadNalHeader(nal, size) || nal_unit_type != NalPictParSet) return false;
  H264BitstreamReader bits = PayloadReader(nal, size);
  H264SyntaxReader io(bits);
  Syntax(io, sps);
  return Conclude(io, bits);
}

bool H264HdrPictParSet::PeekSeqParameterSetId(const uint8_t* nal, uint32_t size, uint32_t* id) {
  H264BitstreamReader bits = PayloadReader(nal, size);
  // Steps over pic_parameter_set_id, which comes first in the payload.
  bits.ReadUE();
  *id = bits.ReadUE();
  return !bits.Failed() && *id <= 31;
}

}  // namespace SPL_H264
