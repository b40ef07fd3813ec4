#include "indexbuilder/entry_list.h"

#include <algorithm>
#include <array>

namespace {

// The type codes of the file, by the number an entry is packed with: the
// entry type itself, or 0 ("0") for a type the file has no code for.
constexpr std::array<std::array<char, 4>, 5> kTypeCodes = {{
    {'0', 0, 0, 0}, {'I', 0, 0, 0}, {'P', 0, 0, 0}, {'B', 0, 0, 0}, {'I', 'D', 'R', 0}}};
static_assert(Entry_Other == 0 && Entry_I == 1 && Entry_P == 2 && Entry_B == 3 && Entry_IDR == 4);

// An entry packed takes at most its type byte and three 10-byte numbers.
constexpr size_t kMaxPacked = 1 + 3 * 10;

uint8_t PackedType(int32_t type) { return type >= Entry_I && type <= Entry_IDR ? static_cast<uint8_t>(type) : 0; }

// A difference modulo 2^64, small either side of 0 in few bytes: zigzag,
// then seven bits a byte, low first.
uint8_t* PutDifference(uint8_t* out, uint64_t value, uint64_t previous) {
  const uint64_t d = value - previous;
  uint64_t zigzag = d << 1 ^ (d >> 63 ? ~uint64_t{0} : 0);
  while (zigzag >= 0x80) {
    *out++ = static_cast<uint8_t>(zigzag | 0x80);
    zigzag >>= 7;
  }
  *out++ = static_cast<uint8_t>(zigzag);
  return out;
}

const uint8_t* GetDifference(const uint8_t* in, uint64_t previous, uint64_t* value) {
  uint64_t zigzag = 0;
  for (int shift = 0;; shift += 7) {
    const uint8_t b = *in++;
    zigzag |= uint64_t{b & 0x7Fu} << shift;
    if (!(b & 0x80)) break;
  }
  const uint64_t d = zigzag >> 1 ^ (zigzag & 1 ? ~uint64_t{0} : 0);
  *value = previous + d;
  return in;
}

}  // namespace

EntryList& EntryList::operator=(const std::vector<UnitEntry>& entries) {
  clear();
  for (const UnitEntry& entry : entries) push_back(entry);
  return *this;
}

void EntryList::push_back(const UnitEntry& entry) {
  if (blocks_.empty() || kBlockBytes - blocks_.back().used < kMaxPacked) {
    // Uninitialised: a block's pages are taken only as entries fill them.
    blocks_.push_back(Block{std::unique_ptr<uint8_t[]>(new uint8_t[kBlockBytes]), 0});
  }
  Block& block = blocks_.back();
  uint8_t* out = block.bytes.get() + block.used;
  const Packed packed{static_cast<uint32_t>(entry.number), static_cast<uint64_t>(entry.displayTime),
                      static_cast<uint64_t>(entry.offset)};
  *out++ = PackedType(entry.type);
  out = PutDifference(out, packed.number, last_.number);
  out = PutDifference(out, packed.time, last_.time);
  out = PutDifference(out, packed.offset, last_.offset);
  block.used = static_cast<size_t>(out - block.bytes.get());
  last_ = packed;
  ++size_;
}

void EntryList::clear() {
  blocks_.clear();
  blocks_.shrink_to_fit();
  size_ = 0;
  last_ = Packed{};
}

template <class Visit>
void EntryList::ForEach(Visit visit) const {
  MpegMIX::MIX_INDEX_ENTRY record;
  for (const Block& block : blocks_) {
    const uint8_t* in = block.bytes.get();
    const uint8_t* const end = in + block.used;
    while (in < end) {
      record.typeCode = kTypeCodes[*in++ % kTypeCodes.size()];
      uint64_t number = 0, time = 0, offset = 0;
      in = GetDifference(in, static_cast<uint32_t>(record.number), &number);
      in = GetDifference(in, static_cast<uint64_t>(record.time), &time);
      in = GetDifference(in, static_cast<uint64_t>(record.offset), &offset);
      record.number = static_cast<int32_t>(static_cast<uint32_t>(number));
      record.time = static_cast<int64_t>(time);
      record.offset = static_cast<int64_t>(offset);
      if (!visit(record)) return;
    }
  }
}

std::vector<UnitEntry> EntryList::ToUnitEntries() const {
  std::vector<UnitEntry> entries;
  entries.reserve(size_);
  ForEach([&entries](const MpegMIX::MIX_INDEX_ENTRY& record) {
    const auto code = std::find(kTypeCodes.begin(), kTypeCodes.end(), record.typeCode);
    entries.push_back(UnitEntry{record.time, kMissingTime, record.number, record.offset,
                                static_cast<int32_t>(code == kTypeCodes.end() ? 0 : code - kTypeCodes.begin())});
    return true;
  });
  return entries;
}

HRESULT EntryList::WriteRecords(const std::function<HRESULT(const uint8_t*, size_t)>& write) const {
  if (size_ == 0) return S_OK;
  std::vector<uint8_t> records(std::min(size_, kRecordsPerWrite) * MpegMIX::MIX_INDEX_ENTRY::kSize);
  size_t filled = 0;
  HRESULT hr = S_OK;
  ForEach([&](const MpegMIX::MIX_INDEX_ENTRY& record) {
    MpegMIX::Store(record, records.data() + filled);
    filled += MpegMIX::MIX_INDEX_ENTRY::kSize;
    if (filled < records.size()) return true;
    hr = write(records.data(), filled);
    filled = 0;
    return SUCCEEDED(hr);
  });
  if (SUCCEEDED(hr) && filled > 0) hr = write(records.data(), filled);
  return hr;
}
