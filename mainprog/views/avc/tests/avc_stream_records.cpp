/*
 * Splits an Annex B stream into NAL units, parses each by its type and copies the result into
 * record tables. Units must be read in stream order: parameter sets are stored in `sets_`, and
 * later picture sets, slices and SEI units are parsed against them. A slice also activates its SPS
 * for the SEI units that follow. A unit that fails to parse leaves the records as they were.
 */
#include "mainprog/views/avc/tests/avc_stream_records.h"

#include "decoderrecords/avc_parameter_set_fill.h"
#include "decoderrecords/avc_sei_fill.h"

namespace avc_test {

// The pairs point into `es`, so they hold only while it is neither changed nor freed. In 00 00 01
// 67 AA 00 00 00 01 68 the starts are 3 and 9; the first unit ends at 6, trimmed to 5, giving 67
// AA.
std::vector<std::pair<const uint8_t*, uint32_t>> NalUnits(const std::vector<uint8_t>& es) {
  std::vector<size_t> starts;
  // Written as a sum because `es.size() - 3` would wrap for fewer than three bytes.
  for (size_t i = 0; i + 3 <= es.size(); ++i)
    if (es[i] == 0 && es[i + 1] == 0 && es[i + 2] == 1) starts.push_back(i + 3);
  std::vector<std::pair<const uint8_t*, uint32_t>> units;
  for (size_t k = 0; k < starts.size(); ++k) {
    // Zeros before the next start code are padding or the first byte of a four-byte code; a NAL
    // unit itself never ends in a zero byte.
    size_t end = k + 1 < starts.size() ? starts[k + 1] - 3 : es.size();
    while (end > starts[k] && es[end - 1] == 0) --end;
    if (end > starts[k]) units.emplace_back(es.data() + starts[k], static_cast<uint32_t>(end - starts[k]));
  }
  return units;
}

AvcStreamRecords::AvcStreamRecords()
    : sps_(new avc_records::AvcSpsRecord[kSpsCount]()),
      pps_(new avc_records::AvcPpsRecord[kPpsCount]()),
      slice_(new avc_records::AvcSliceRecord()),
      sei_(new avc_records::AvcSeiRecord()) {}

AvcStreamRecords::Unit AvcStreamRecords::Read(const uint8_t* nal, uint32_t size) {
  if (size == 0) return Unit::kOther;
  // The low five bits are the unit type, so header 0x67 gives 7, an SPS.
  switch (nal[0] & 0x1F) {
    case 7: {
      SPL_H264::H264HdrSeqParSet sps;
      if (!sps.ParseNal(nal, size) || sps.seq_parameter_set_id >= kSpsCount) return Unit::kOther;
      sets_.Store(sps);
      // SPS and PPS share this id; the returned Unit tells which table it indexes.
      lastId_ = static_cast<int>(sps.seq_parameter_set_id);
      avc_records::FillSpsRecord(sps, sps_[sps.seq_parameter_set_id]);
      return Unit::kSps;
    }
    case 8: {
      // The extension fields depend on the set's SPS: read the ids first.
      SPL_H264::H264HdrPictParSet pps;
      pps.ParseNal(nal, size);
      if (pps.pic_parameter_set_id >= kPpsCount) return Unit::kOther;
      if (!pps.ParseNal(nal, size, sets_.GetSeqParSet(pps.seq_parameter_set_id))) return Unit::kOther;
      sets_.Store(pps);
      lastId_ = static_cast<int>(pps.pic_parameter_set_id);
      avc_records::FillPpsRecord(pps, pps_[pps.pic_parameter_set_id]);
      return Unit::kPps;
    }
    case 1:
    case 5: {
      SPL_H264::H264HdrSlice slice;
      if (!slice.ParseNal(nal, size, sets_)) return Unit::kOther;
      avc_records::FillSliceRecord(slice, *slice_);
      // Picture timing is read with the SPS of the last slice, as a decoder does.
      if (const auto* pps = sets_.GetPictParSet(slice.pic_parameter_set_id)) sets_.Activate(pps->seq_parameter_set_id);
      return Unit::kSlice;
    }
    case 6: {
      SPL_H264::H264HdrSEI sei;
      if (!sei.ParseNal(nal, size, sets_)) return Unit::kOther;
      // Until a set is active, the record is filled with SPS id 0.
      const auto* active = sets_.GetActiveSeqParSet();
      avc_records::FillSeiRecord(sei, active ? active->seq_parameter_set_id : 0, *sei_);
      return Unit::kSei;
    }
    default:
      return Unit::kOther;
  }
}

}  // namespace avc_test
