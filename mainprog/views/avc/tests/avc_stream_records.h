#pragma once
// Reads an H.264 Annex B stream unit by unit and keeps the decoder's record
// tables as the decoder fills them: every valid SPS and PPS stored at its
// id, each valid slice in the slice record, each SEI unit in the SEI record.
// Units are parsed with the stream-parsing library and copied with the
// records' fill functions.

#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "decoderrecords/avc_records.h"
#include "spl/h264/h264_parameter_sets.h"

namespace avc_test {

// Every NAL unit of an Annex B stream, from its header byte to the next
// start code.
std::vector<std::pair<const uint8_t*, uint32_t>> NalUnits(const std::vector<uint8_t>& es);

class AvcStreamRecords {
 public:
  enum class Unit { kSps, kPps, kSlice, kSei, kOther };

  AvcStreamRecords();

  // Reads one NAL unit; answers which record it filled (kOther for other
  // units and for units that do not parse).
  Unit Read(const uint8_t* nal, uint32_t size);

  std::span<const avc_records::AvcSpsRecord> SpsTable() const { return {sps_.get(), kSpsCount}; }
  std::span<const avc_records::AvcPpsRecord> PpsTable() const { return {pps_.get(), kPpsCount}; }
  std::span<avc_records::AvcSpsRecord> SpsTable() { return {sps_.get(), kSpsCount}; }
  std::span<avc_records::AvcPpsRecord> PpsTable() { return {pps_.get(), kPpsCount}; }
  const avc_records::AvcSliceRecord& Slice() const { return *slice_; }
  const avc_records::AvcSeiRecord& Sei() const { return *sei_; }
  // The id of the last set read.
  int LastId() const { return lastId_; }

  static constexpr size_t kSpsCount = 32;
  static constexpr size_t kPpsCount = 256;

 private:
  SPL_H264::H264ParameterSets sets_;
  std::unique_ptr<avc_records::AvcSpsRecord[]> sps_;
  std::unique_ptr<avc_records::AvcPpsRecord[]> pps_;
  std::unique_ptr<avc_records::AvcSliceRecord> slice_;
  std::unique_ptr<avc_records::AvcSeiRecord> sei_;
  int lastId_ = -1;
};

}  // namespace avc_test
