#pragma once
// One stream descriptor of a MIX file and its entries, read in place. A view
// exists only for a descriptor whose extension block and entries lie wholly
// inside the data (the reader checks that before making it), and it holds
// the data alive, so it and the entry views it makes stay valid after the
// reader that found it is closed or reopened.

#include <cstdint>
#include <memory>

#include "indexbuilder/mix_format.h"
#include "indexreader/entry_view.h"
#include "indexreader/mix_bytes.h"

class CIndexView {
 public:
  virtual ~CIndexView() = default;
  CIndexView(const CIndexView&) = delete;
  CIndexView& operator=(const CIndexView&) = delete;

  const MpegMIX::MIX_INDEX_HEADER& GetHeader() const { return header_; }
  // From the descriptor to its first entry: 40, or 44 + the extension length.
  uint64_t GetDescriptorSize() const { return static_cast<uint64_t>(firstEntry_ - descriptor_); }
  uint64_t GetEntriesSize() const { return uint64_t{header_.entryCount} * MpegMIX::MIX_INDEX_ENTRY::kSize; }
  // A new view on entry i; null when i is not below the entry count.
  std::unique_ptr<CEntryView> CreateEntryView(uint32_t i) const;
  // The extension block and its length, or null for a descriptor without one.
  const uint8_t* GetExtension(uint32_t* length) const;

  const uint8_t* Descriptor() const { return descriptor_; }
  const uint8_t* FirstEntry() const { return firstEntry_; }

 protected:
  CIndexView(SharedMixBytes data, const uint8_t* descriptor, const uint8_t* firstEntry);
  virtual std::unique_ptr<CEntryView> MakeEntryView(const uint8_t* entry) const = 0;

 private:
  SharedMixBytes data_;
  const uint8_t* descriptor_;
  const uint8_t* firstEntry_;
  MpegMIX::MIX_INDEX_HEADER header_;
};

// A view whose entries read through entry views of one kind.
template <class EntryView>
class CIndexViewOf final : public CIndexView {
 public:
  CIndexViewOf(SharedMixBytes data, const uint8_t* descriptor, const uint8_t* firstEntry)
      : CIndexView(std::move(data), descriptor, firstEntry) {}

 protected:
  std::unique_ptr<CEntryView> MakeEntryView(const uint8_t* entry) const override {
    return std::make_unique<EntryView>(*this, entry);
  }
};

// Descriptors of MpegMIX::MIX_ENTRY_IPB: entries carry their picture type.
using CIndexViewIPB = CIndexViewOf<CEntryViewIPB>;
// Descriptors of MpegMIX::MIX_ENTRY_I: every entry reads as an I picture.
using CIndexViewI = CIndexViewOf<CEntryViewI>;

// The view for the descriptor at `offset` of data, or null when there is no
// acceptable descriptor there: fewer than 40 bytes left (44 for version 257),
// another version, an unknown entry GUID, or an extension block or entries
// that run past the end.
std::shared_ptr<const CIndexView> CreateIndexView(const SharedMixBytes& data, uint64_t offset);
