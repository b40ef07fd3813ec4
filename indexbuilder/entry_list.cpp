#include "indexbuilder/entry_list.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace {

// The type codes of the file, by the number an entry is packed with: the
// entry type itself, or 0 ("0") for a type the file has no code for.
constexpr std::array<std::array<char, 4>, 5> kTypeCodes = {{
    {'0', 0, 0, 0}, {'I', 0, 0, 0}, {'P', 0, 0, 0}, {'B', 0, 0, 0}, {'I', 'D', 'R', 0}}};
static_assert(Entry_Other == 0 && Entry_I == 1 && Entry_P == 2 && Entry_B == 3 && Entry_IDR == 4);
// The same by the head's three type bits, which never exceed 4: one load
// per entry instead of a remainder.
constexpr std::array<std::array<char, 4>, 8> kTypeCodeOfBits = [] {
  std::array<std::array<char, 4>, 8> codes{};
  for (size_t i = 0; i < codes.size(); ++i) codes[i] = kTypeCodes[i % kTypeCodes.size()];
  return codes;
}();

// An entry is packed as a head byte and its three differences from the
// entry before, zigzagged, each in a width the head tells: the number in 2
// or 8 bytes, the time and the offset in 1, 2, 4 or 8. A field is written
// and read as one 8-byte little-endian word of which only its width counts,
// so a block keeps 7 bytes spare after its last entry.
constexpr size_t kMaxPacked = 1 + 3 * 8 + 7;
constexpr uint8_t kNumberWidths[2] = {2, 8};
constexpr uint8_t kWidths[4] = {1, 2, 4, 8};
constexpr uint64_t kMasks[4] = {0xFF, 0xFFFF, 0xFFFFFFFF, ~uint64_t{0}};
constexpr uint64_t kNumberMasks[2] = {0xFFFF, ~uint64_t{0}};

uint8_t PackedType(int32_t type) { return type >= Entry_I && type <= Entry_IDR ? static_cast<uint8_t>(type) : 0; }

uint64_t Zigzag(uint64_t value, uint64_t previous) {
  const uint64_t d = value - previous;
  return d << 1 ^ (d >> 63 ? ~uint64_t{0} : 0);
}

uint64_t Unzigzag(uint64_t zigzag) { return zigzag >> 1 ^ (0 - (zigzag & 1)); }

// The width class of a zigzagged difference: the fewest bytes of 1, 2, 4, 8.
uint32_t WidthClass(uint64_t zigzag) {
  if (zigzag <= 0xFF) return 0;
  if (zigzag <= 0xFFFF) return 1;
  return zigzag <= 0xFFFFFFFF ? 2 : 3;
}

void PutWord(uint8_t* out, uint64_t value) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, &value, 8);
  } else {
    for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
  }
}

uint64_t GetWord(const uint8_t* in) {
  uint64_t value = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&value, in, 8);
  } else {
    for (int i = 0; i < 8; ++i) value |= uint64_t{in[i]} << (8 * i);
  }
  return value;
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
  uint8_t* const head = block.bytes.get() + block.used;
  const Packed packed{static_cast<uint32_t>(entry.number), static_cast<uint64_t>(entry.displayTime),
                      static_cast<uint64_t>(entry.offset)};
  const uint64_t number = Zigzag(packed.number, last_.number);
  const uint64_t time = Zigzag(packed.time, last_.time);
  const uint64_t offset = Zigzag(packed.offset, last_.offset);
  const uint32_t numberClass = number > 0xFFFF ? 1 : 0;
  const uint32_t timeClass = WidthClass(time);
  const uint32_t offsetClass = WidthClass(offset);
  *head = static_cast<uint8_t>(PackedType(entry.type) | numberClass << 3 | timeClass << 4 | offsetClass << 6);
  uint8_t* out = head + 1;
  PutWord(out, number);
  out += kNumberWidths[numberClass];
  PutWord(out, time);
  out += kWidths[timeClass];
  PutWord(out, offset);
  out += kWidths[offsetClass];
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
      const uint32_t head = *in++;
      record.typeCode = kTypeCodeOfBits[head & 7];
      const uint64_t number = GetWord(in) & kNumberMasks[head >> 3 & 1];
      in += kNumberWidths[head >> 3 & 1];
      const uint64_t time = GetWord(in) & kMasks[head >> 4 & 3];
      in += kWidths[head >> 4 & 3];
      const uint64_t offset = GetWord(in) & kMasks[head >> 6];
      in += kWidths[head >> 6];
      record.number = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint32_t>(record.number) + Unzigzag(number)));
      record.time = static_cast<int64_t>(static_cast<uint64_t>(record.time) + Unzigzag(time));
      record.offset = static_cast<int64_t>(static_cast<uint64_t>(record.offset) + Unzigzag(offset));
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
