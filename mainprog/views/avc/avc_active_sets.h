#pragma once
// The parameter sets a header names, looked up in the view's tables: null
// when the id lies outside the table or names a set the decoder does not
// hold, so that nothing reads past a table or shows a stale set.

#include <cstdint>
#include <span>

#include "decoderrecords/avc_records.h"

namespace avc_sets {

template <class Record>
const Record* ValidAt(std::span<const Record> table, int64_t id) {
  if (id < 0 || static_cast<uint64_t>(id) >= table.size()) return nullptr;
  const Record& record = table[static_cast<size_t>(id)];
  return record.valid ? &record : nullptr;
}

inline const avc_records::AvcSpsRecord* SpsOf(const avc_records::AvcPpsRecord* pps,
                                             std::span<const avc_records::AvcSpsRecord> spsTable) {
  return pps ? ValidAt(spsTable, pps->seq_parameter_set_id) : nullptr;
}

inline const avc_records::AvcPpsRecord* PpsOf(const avc_records::AvcSliceRecord& slice,
                                             std::span<const avc_records::AvcPpsRecord> ppsTable) {
  return ValidAt(ppsTable, slice.pic_parameter_set_id);
}

}  // namespace avc_sets
