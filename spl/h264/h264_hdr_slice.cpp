#include "spl/h264/h264_hdr_slice.h"

namespace SPL_H264 {

const char* SliceTypeName(uint32_t slice_type) { return slice_type < 10 ? kSliceTypeNames[slice_type] : "Unknown"; }

bool H264HdrSlice::ReadSliceNalHeader(const uint8_t* nal, uint32_t size) {
  Reset();
  return ReadNalHeader(nal, size) && (nal_unit_type == NalSlice || nal_unit_type == NalSliceIdr);
}

bool H264HdrSlice::ReadRest(H264SyntaxReader& io, H264BitstreamReader& bits, const H264HdrSeqParSet& sps,
                            const H264HdrPictParSet& pps) {
  io.Require(pic_parameter_set_id == pps.pic_parameter_set_id && pps.seq_parameter_set_id == sps.seq_parameter_set_id);
  if (io.Ok()) SyntaxRest(io, sps, pps);
  slice_data_bit = bits.GetBitPosition();
  return Conclude(io, bits);
}

bool H264HdrSlice::ParseNal(const uint8_t* nal, uint32_t size, const H264ParameterSets& sets) {
  if (!ReadSliceNalHeader(nal, size)) return false;
  H264BitstreamReader bits = PayloadReader(nal, size);
  H264SyntaxReader io(bits);
  SyntaxStart(io);
  // A unit cut before its pic_parameter_set_id may be completed by more data.
  if (!io.Ok()) return Conclude(io, bits);
  const H264HdrPictParSet* pps = sets.GetPictParSet(pic_parameter_set_id);
  const H264HdrSeqParSet* sps = pps ? sets.GetSeqParSet(pps->seq_parameter_set_id) : nullptr;
  return sps && ReadRest(io, bits, *sps, *pps);
}

bool H264HdrSlice::ParseNal(const uint8_t* nal, uint32_t size, const H264HdrSeqParSet& sps,
                            const H264HdrPictParSet& pps) {
  if (!ReadSliceNalHeader(nal, size) || !sps.IsValid() || !pps.IsValid()) return false;
  H264BitstreamReader bits = PayloadReader(nal, size);
  H264SyntaxReader io(bits);
  SyntaxStart(io);
  return ReadRest(io, bits, sps, pps);
}

}  // namespace SPL_H264
