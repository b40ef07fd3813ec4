#include "indexbuilder/entry_list.h"

#include <new>

namespace {

int32_t TypeOfCode(const std::array<char, 4>& code) {
  if (code == std::array<char, 4>{'I', 'D', 'R', 0}) return Entry_IDR;
  if (code == std::array<char, 4>{'B', 0, 0, 0}) return Entry_B;
  if (code == std::array<char, 4>{'P', 0, 0, 0}) return Entry_P;
  if (code == std::array<char, 4>{'I', 0, 0, 0}) return Entry_I;
  return Entry_Other;
}

}  // namespace

EntryList& EntryList::operator=(const std::vector<UnitEntry>& entries) {
  clear();
  for (const UnitEntry& entry : entries) push_back(entry);
  return *this;
}

void EntryList::push_back(const UnitEntry& entry) {
  const size_t inBlock = size_ % kRecordsPerBlock;
  if (inBlock == 0 && size_ / kRecordsPerBlock == blocks_.size()) {
    // Uninitialised: a block's pages are taken only as records fill them.
    blocks_.emplace_back(new uint8_t[kBlockBytes]);
  }
  MpegMIX::MIX_INDEX_ENTRY record;
  entry.ExportTo(record);
  MpegMIX::Store(record, blocks_[size_ / kRecordsPerBlock].get() + inBlock * MpegMIX::MIX_INDEX_ENTRY::kSize);
  ++size_;
}

void EntryList::clear() {
  blocks_.clear();
  blocks_.shrink_to_fit();
  size_ = 0;
}

std::vector<UnitEntry> EntryList::ToUnitEntries() const {
  std::vector<UnitEntry> entries;
  entries.reserve(size_);
  for (size_t i = 0; i < size_; ++i) {
    const uint8_t* at = blocks_[i / kRecordsPerBlock].get() + (i % kRecordsPerBlock) * MpegMIX::MIX_INDEX_ENTRY::kSize;
    const MpegMIX::MIX_INDEX_ENTRY record = MpegMIX::LoadIndexEntry(at);
    entries.push_back(UnitEntry{record.time, kMissingTime, record.number, record.offset, TypeOfCode(record.typeCode)});
  }
  return entries;
}
