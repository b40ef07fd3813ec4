// Merging the indexes of a second reader into a first: the result is one
// buffer in the file layout, which the first reader then reads instead of
// its file.
//
// A descriptor of the second file joins the descriptor of the first that
// names the same stream (flags, program, PID, stream id and sub-stream id);
// when no descriptor of the two files names a stream of the other, they are
// paired by position up to the shorter list (the same stream indexed from
// differently multiplexed files). Only descriptors of one entry GUID pair,
// since the GUID decides how entries read. Descriptors left without a
// partner are appended. Entries are copied byte for byte, those of the first
// file first, and every descriptor is written as version 256: an extension
// block belongs to the file it came from and is not carried over.

#include <algorithm>
#include <new>
#include <optional>

#include "indexreader/index_reader.h"

namespace {

using MpegMIX::MIX_INDEX_ENTRY;
using MpegMIX::MIX_INDEX_HEADER;
using ViewList = std::vector<std::shared_ptr<const CIndexView>>;

bool SameStream(const MIX_INDEX_HEADER& a, const MIX_INDEX_HEADER& b) {
  return a.entryGuid == b.entryGuid && a.flags == b.flags && a.programNumber == b.programNumber && a.pid == b.pid &&
         a.streamId == b.streamId && a.subStreamId == b.subStreamId;
}

// partner[i]: the view of `second` that joins view i of `first`.
std::vector<std::optional<size_t>> PairViews(const ViewList& first, const ViewList& second) {
  std::vector<std::optional<size_t>> partner(first.size());
  std::vector<bool> taken(second.size(), false);
  bool any = false;
  for (size_t i = 0; i < first.size(); ++i) {
    for (size_t j = 0; j < second.size(); ++j) {
      if (!taken[j] && SameStream(first[i]->GetHeader(), second[j]->GetHeader())) {
        partner[i] = j;
        taken[j] = any = true;
        break;
      }
    }
  }
  if (any) return partner;
  for (size_t i = 0; i < std::min(first.size(), second.size()); ++i) {
    if (first[i]->GetHeader().entryGuid == second[i]->GetHeader().entryGuid) partner[i] = i;
  }
  return partner;
}

// One descriptor of the result: its fields and the views whose entries it holds.
struct MergedIndex {
  MIX_INDEX_HEADER header;
  std::vector<const CIndexView*> parts;
};

uint8_t* CopyEntries(const CIndexView& view, uint8_t* out) {
  return std::copy_n(view.FirstEntry(), view.GetEntriesSize(), out);
}

}  // namespace

HRESULT CIndexReader::Merge(const CIndexReader& other) {
  if (!data_ || !other.data_) return E_UNEXPECTED;
  try {
    const ViewList& second = other.views_;
    const std::vector<std::optional<size_t>> partner = PairViews(views_, second);
    std::vector<bool> joined(second.size(), false);

    std::vector<MergedIndex> merged;
    for (size_t i = 0; i < views_.size(); ++i) {
      MergedIndex index{views_[i]->GetHeader(), {views_[i].get()}};
      if (partner[i]) {
        index.parts.push_back(second[*partner[i]].get());
        joined[*partner[i]] = true;
      }
      merged.push_back(std::move(index));
    }
    for (size_t j = 0; j < second.size(); ++j) {
      if (!joined[j]) merged.push_back(MergedIndex{second[j]->GetHeader(), {second[j].get()}});
    }

    const uint64_t headerSize = GetFileHeaderSize();
    uint64_t size = headerSize;
    for (MergedIndex& index : merged) {
      uint64_t count = 0;
      for (const CIndexView* part : index.parts) count += part->GetHeader().entryCount;
      if (count > UINT32_MAX) return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
      index.header.version = MIX_INDEX_HEADER::kVersion;
      index.header.entryCount = static_cast<uint32_t>(count);
      size += MIX_INDEX_HEADER::kSize + count * MIX_INDEX_ENTRY::kSize;
    }

    auto bytes = std::make_shared<MixBytes>(size);
    uint8_t* out = std::copy_n(data_->data(), headerSize, bytes->data());
    for (const MergedIndex& index : merged) {
      MpegMIX::Store(index.header, out);
      out += MIX_INDEX_HEADER::kSize;
      for (const CIndexView* part : index.parts) out = CopyEntries(*part, out);
    }
    // The header's count now tells the descriptors that follow it.
    const uint16_t count = static_cast<uint16_t>(std::min<size_t>(merged.size(), UINT16_MAX));
    uint8_t* countField = bytes->data() + (GetVersion() == MpegMIX::MIX_FILE_HEADER_W::kVersion ? 2 : 262);
    countField[0] = static_cast<uint8_t>(count);
    countField[1] = static_cast<uint8_t>(count >> 8);

    data_ = std::move(bytes);
    WalkIndexes();
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}
