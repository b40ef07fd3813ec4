/*
 * Copies a media index into a vector and answers lookups on it, each giving a position in that
 * vector, not a display number. A seek finds its target with FindNumber or FindTime and turns it
 * into a starting entry with StartFor; during reading, Match pairs pictures with entries. The
 * lookups scan linearly, because entries stand in file order, where numbers and times need not
 * rise.
 */
#include "outside/quellmar/picture_index.h"

#include <algorithm>

#include "indexreader/mix_reader_if.h"
#include "platform/com/com_ptr.h"

namespace quellmar {
namespace {

// How far a picture is looked for ahead of where it was expected: a few
// GOPs of pictures the index has and the file does not.
constexpr size_t kMatchWindow = 1024;

int64_t Join(int32_t high, int32_t low) {
  // Going through uint32_t keeps a negative low half from sign-extending over the high one:
  // Join(0, -1) gives 4294967295, not -1.
  return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) |
                              static_cast<uint32_t>(low));
}

}  // namespace

HRESULT PictureIndex::Load(IMediaIndex* index, int64_t fileLength) {
  entries_.clear();
  if (!index) return S_OK;
  int32_t count = 0;
  if (FAILED(index->get_EntriesCount(&count)) || count < 0) return E_INVALIDARG;
  // Filled locally and moved in at the end, so a failure partway leaves the index empty, never
  // half loaded.
  std::vector<IndexEntry> entries;
  entries.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    ComPtr<IIndexEntry> entry;
    if (FAILED(index->get_Entry(i, entry.ReleaseAndGetAddressOf())) || !entry) return E_INVALIDARG;
    IndexEntry e;
    int32_t high = 0, low = 0;
    if (FAILED(entry->GetTime(&high, &low))) return E_INVALIDARG;
    e.time = Join(high, low);
    if (e.time < -kIndexTimeLimit || e.time > kIndexTimeLimit) return E_INVALIDARG;
    if (FAILED(entry->get_Number(&e.number))) return E_INVALIDARG;
    if (FAILED(entry->GetOffset(&high, &low))) return E_INVALIDARG;
    e.offset = Join(high, low);
    if (e.offset < 0 || (fileLength > 0 && e.offset >= fileLength)) return E_INVALIDARG;
    BSTR type = nullptr;
    // An unreadable type code does not reject the index; the entry just counts as not intra.
    if (SUCCEEDED(entry->get_TypeCode(&type)) && type) {
      const std::string code = BstrToUtf8(type);
      e.idr = code == "IDR";
      e.intra = e.idr || code == "I";
      SysFreeString(type);
    }
    entries.push_back(e);
  }
  entries_ = std::move(entries);
  return S_OK;
}

std::optional<size_t> PictureIndex::FindNumber(int64_t number) const {
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].number == number) return i;
  return std::nullopt;
}

std::optional<size_t> PictureIndex::FindTime(int64_t time) const {
  std::optional<size_t> best;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].time > time) continue;
    // Among equal times the entry stored first wins.
    if (!best || entries_[i].time > entries_[*best].time) best = i;
  }
  return best;
}

std::optional<size_t> PictureIndex::PreviousIntra(size_t before) const {
  for (size_t i = before; i-- > 0;)
    if (entries_[i].intra) return i;
  return std::nullopt;
}

std::optional<size_t> PictureIndex::StartFor(size_t target, bool h264) const {
  if (target >= entries_.size()) return std::nullopt;
  std::optional<size_t> start = entries_[target].intra ? std::optional<size_t>(target) : PreviousIntra(target);
  if (start && entries_[target].number < entries_[*start].number) start = PreviousIntra(*start);
  if (start && h264 && !entries_[*start].idr) start = PreviousIntra(*start);
  return start;
}

std::optional<size_t> PictureIndex::Match(size_t expected, int64_t offset) const {
  // An `expected` past the end gives an empty range, hence no match.
  const size_t end = std::min(entries_.size(), expected + kMatchWindow);
  for (size_t i = expected; i < end; ++i)
    if (entries_[i].offset == offset) return i;
  return std::nullopt;
}

int64_t PictureIndex::Duration() const {
  if (entries_.empty()) return 0;
  int64_t last = entries_.front().time, previous = last;
  for (const IndexEntry& e : entries_) last = std::max(last, e.time);
  // Finds the latest time below the last: 0, 400, 800 gives 800 + 400 = 1200. A single entry adds
  // nothing.
  for (const IndexEntry& e : entries_)
    if (e.time < last) previous = std::max(previous, e.time);
  return last + (last > previous ? last - previous : 0);
}

}  // namespace quellmar
