#pragma once
// The view's own copy of the SEI records of the current H.264 picture. The
// copy is by value, field by field, so nothing in it points into the
// decoder's memory and a record the decoder reuses cannot change what the
// view shows.

#include <cstdint>
#include <memory>
#include <span>

#include "decoderrecords/avc_records.h"

class SeiStore {
 public:
  SeiStore();

  // Takes `count` records of `from` (which holds kAvcSeiSlots records).
  // A count below 0 or above kAvcSeiSlots, or a table of another size, is
  // refused: the store keeps what it holds and false is answered.
  bool Copy(int32_t count, std::span<const avc_records::AvcSeiRecord> from);
  bool Copy(const avc_records::AvcPictureInfo& from) { return Copy(from.sei_count, from.sei); }
  // Clears every present flag and sets the count to 0.
  void Reset();

  int Count() const { return count_; }
  // Every slot, the ones beyond Count() included.
  std::span<const avc_records::AvcSeiRecord> Records() const { return {records_.get(), avc_records::kAvcSeiSlots}; }
  const avc_records::AvcSeiRecord& Record(int i) const { return records_[static_cast<size_t>(i)]; }

 private:
  int32_t count_ = 0;
  std::unique_ptr<avc_records::AvcSeiRecord[]> records_;
};
