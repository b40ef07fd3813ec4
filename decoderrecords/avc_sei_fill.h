#pragma once
// Fills an AVC SEI record from the stream-parsing library's parse of one SEI
// NAL unit, so a decoder stand-in (and the views' tests) can give the record
// exactly what the unit carries.

#include <cstdint>

#include "decoderrecords/avc_records.h"
#include "spl/h264/h264_hdr_sei.h"

namespace avc_records {

// The record is overwritten. Every payload kind the unit lists sets its
// present flag; the kinds the library reads also fill their fields.
// `activeSpsId`: the SPS the unit's picture timing was read with when no
// buffering period of the unit names one. Of several user-data messages of
// one kind the last is kept; its first kAvcUserDataCapacity bytes are stored
// and byte_count keeps the true size.
void FillSeiRecord(const SPL_H264::H264HdrSEI& sei, uint32_t activeSpsId, AvcSeiRecord& record);

}  // namespace avc_records
