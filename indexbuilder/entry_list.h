#pragma once
// The entries of one indexed stream until the index is written. A group's
// entries are written straight into the list, packed: each entry as its
// type and the differences of its number, time and offset from the entry
// before (7 to 9 bytes for common streams, against the file's 24), in
// blocks that never move. Writing the index unpacks them into the file's
// 24-byte records a block at a time. The presentation time of an entry is
// not kept: the file has no place for it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "indexbuilder/mix_format.h"
#include "indexbuilder/unit_entry.h"
#include "platform/com/hresult.h"

class EntryList {
 public:
  static constexpr size_t kBlockBytes = 64 * 1024;
  // Records handed to the writer at a time.
  static constexpr size_t kRecordsPerWrite = 2730;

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

  // Hands the 24-byte records of every entry, in order, to
  // write(bytes, byteCount) up to kRecordsPerWrite at a time; the first
  // failure ends the walk and is returned.
  HRESULT WriteRecords(const std::function<HRESULT(const uint8_t*, size_t)>& write) const;

 private:
  struct Block {
    std::unique_ptr<uint8_t[]> bytes;
    size_t used = 0;
  };
  // An entry's numbers as they are packed.
  struct Packed {
    uint64_t number = 0;  // the 32-bit number
    uint64_t time = 0;
    uint64_t offset = 0;
  };
  // Calls visit(record) for every entry in order until it returns false.
  template <class Visit>
  void ForEach(Visit visit) const;

  std::vector<Block> blocks_;
  size_t size_ = 0;
  // The last entry added: the next one is stored as its differences.
  Packed last_;
};
