#pragma once
// The entries of one indexed stream, kept as the index file stores them:
// 24-byte records in blocks that never move. A group's entries are written
// straight into their records, growing the list never copies or touches
// them again, and writing the index writes the blocks as they are. The
// presentation time of an entry is not kept: the file has no place for it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "indexbuilder/mix_format.h"
#include "indexbuilder/unit_entry.h"
#include "platform/com/hresult.h"

class EntryList {
 public:
  static constexpr size_t kRecordsPerBlock = 8192;
  static constexpr size_t kBlockBytes = kRecordsPerBlock * MpegMIX::MIX_INDEX_ENTRY::kSize;

  EntryList() = default;
  EntryList(const EntryList&) = delete;
  EntryList& operator=(const EntryList&) = delete;
  // The list of exactly these entries.
  EntryList& operator=(const std::vector<UnitEntry>& entries);

  // Throws std::bad_alloc when no block can be had.
  void push_back(const UnitEntry& entry);
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Releases every block.
  void clear();

  // The entries as they were added (presentation times missing).
  std::vector<UnitEntry> ToUnitEntries() const;

  // Hands each block's records, in order, to write(bytes, byteCount) ->
  // HRESULT; the first failure ends the walk and is returned.
  template <class Write>
  HRESULT WriteBlocks(Write write) const {
    size_t left = size_;
    for (const auto& block : blocks_) {
      if (left == 0) break;
      const size_t records = left < kRecordsPerBlock ? left : kRecordsPerBlock;
      const HRESULT hr = write(block.get(), records * MpegMIX::MIX_INDEX_ENTRY::kSize);
      if (FAILED(hr)) return hr;
      left -= records;
    }
    return S_OK;
  }

 private:
  std::vector<std::unique_ptr<uint8_t[]>> blocks_;
  size_t size_ = 0;
};
