#pragma once
// Fills the AVC parameter-set and slice records from the stream-parsing library's
// parse, so a decoder stand-in (and the views' tests) can give the records
// exactly what the stream carries.

#include "decoderrecords/avc_records.h"
#include "spl/h264/h264_hdr_pict_par_set.h"
#include "spl/h264/h264_hdr_seq_par_set.h"
#include "spl/h264/h264_hdr_slice.h"

namespace avc_records {

// The record is overwritten; valid is set from the parse. Scaling lists are
// stored in coded (zig-zag scan) order, ScalingList[j] as the stream sends
// entry j.
void FillSpsRecord(const SPL_H264::H264HdrSeqParSet& sps, AvcSpsRecord& record);
void FillPpsRecord(const SPL_H264::H264HdrPictParSet& pps, AvcPpsRecord& record);
// The slice record's header fields; the deblocking offsets are kept twice
// their coded *_div2 values, and the reordering commands with the final 3.
void FillSliceRecord(const SPL_H264::H264HdrSlice& slice, AvcSliceRecord& record);

}  // namespace avc_records
