#pragma once
// Plays a stream through a decoder into a capture sink and, inside each
// Receive, asks the decoder for its record the way the codec views do
// (GetValue, VT_BYREF), keeping a copy of what the tests compare.

#include <memory>
#include <string>
#include <vector>

#include "decoderrecords/avc_records.h"
#include "outside/common/outside_media_types.h"
#include "outside/common/tests/decoder_chain.h"

namespace outside_test {

inline constexpr GUID kAvcRecordParam = MakeGuid("{63DDB9C2-E601-42BB-BBFA-3376A2E017AF}");
inline constexpr GUID kMpeg2RecordParam = MakeGuid("{81A015E4-A01F-4745-9355-5731AD89BA5F}");

// What a test keeps of one AVC picture's record.
struct AvcRecordCopy {
  const void* address = nullptr;
  uint32_t available = 0;
  int32_t interlace = 0, width = 0, height = 0;
  std::vector<avc_records::AvcMbInfo> mbs;
  std::vector<avc_records::AvcSliceRecord> slices;
  std::vector<avc_records::AvcSeiRecord> sei;
  std::vector<avc_records::AvcSpsRecord> sps;  // kAvcSpsSlots
  std::vector<avc_records::AvcPpsRecord> pps;  // kAvcPpsSlots
};

AvcRecordCopy CopyAvcRecord(const avc_records::AvcPictureInfo* record);

// The record's address as GetValue gives it; fails the test on a wrong
// result or VARIANT type.
const void* RecordAddress(outside::COutsideDecoder* decoder, const GUID& param);

// Every delivered picture's AVC record, copied inside its Receive.
std::vector<AvcRecordCopy> AvcRecordsOf(const std::string& file);
// The same asking only every `stride`-th picture's record (from the first);
// the others stay empty copies.
std::vector<AvcRecordCopy> AvcRecordsOf(const std::string& file, size_t stride);

}  // namespace outside_test
