#include "spl/h264/h264_hdr_slice.h"

namespace SPL_H264 {

const char* SliceTypeName(uint32_t slice_type) { return slice_type < 10 ? kSliceTypeNames[slice_type] : "Unknown"; }

bool H264HdrSlice::PeekPicParameterSetId(const uint8_t* nal, uint32_t size, uint32_t* id) {
  H264BitstreamReader bits = PayloadReader(nal, size);
  bits.ReadUE();
  bits.ReadUE();
  *id = bits.ReadUE();
  return !bits.Failed() && *id <= 255;
}

bool H264HdrSlice::ReadSliceNalHeader(const uint8_t* nal, uint32_t size) {
  Reset();
  return ReadNalHeader(nal, size) && (nal_unit_type == NalSlice || nal_unit_type == NalSliceIdr);
}

bool H264HdrSlice::Read(const uint8_t* nal, uint32_t size, const H264HdrSeqParSet& sps, const H264HdrPictParSet& pps) {
  H264BitstreamReader bits = PayloadReader(nal, size);
  H264SyntaxReader io(bits);
  Syntax(io, sps, pps);
  return Conclude(io, bits);
}

bool H264HdrSlice::ParseNal(const uint8_t* nal, uint32_t size, const H264ParameterSets& sets) {
  if (!ReadSliceNalHeader(nal, size)) return false;
  uint32_t ppsId = 0;
  if (!PeekPicParameterSetId(nal, size, &ppsId)) {
    // Cut before the id: more data may bring it.
    H264BitstreamReader bits = PayloadReader(nal, size);
    for (int i = 0; i < 3; ++i) bits.ReadUE();
    truncated_ = bits.Overrun() && !bits.EndFound();
    return false;
  }
  const H264HdrPictParSet* pps = sets.GetPictParSet(ppsId);
  const H264HdrSeqParSet* sps = pps ? sets.GetSeqParSet(pps->seq_parameter_set_id) : nullptr;
  return sps && Read(nal, size, *sps, *pps);
}

bool H264HdrSlice::ParseNal(const uint8_t* nal, uint32_t size, const H264HdrSeqParSet& sps,
                            const H264HdrPictParSet& pps) {
  return ReadSliceNalHeader(nal, size) && sps.IsValid() && pps.IsValid() && Read(nal, size, sps, pps);
}

}  // namespace SPL_H264
