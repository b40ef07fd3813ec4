#pragma once
// One 24-byte entry of an index, read in place: time, number, picture type
// and byte offset. An entry view is a small object the caller owns; it reads
// through its index view, which must outlive it.

#include <cstdint>

class CIndexView;

class CEntryView {
 public:
  CEntryView(const CIndexView& owner, const uint8_t* entry) : owner_(&owner), entry_(entry) {}
  virtual ~CEntryView() = default;
  CEntryView(const CEntryView&) = delete;
  CEntryView& operator=(const CEntryView&) = delete;

  int64_t GetTime() const;
  int64_t GetOffset() const;
  int32_t GetNumber() const;
  // "I", "P", "B" or "IDR"; null for any other stored code.
  virtual const char16_t* GetTypeCode() const = 0;

  const CIndexView& Owner() const { return *owner_; }

 protected:
  const uint8_t* Entry() const { return entry_; }

 private:
  const CIndexView* owner_;
  const uint8_t* entry_;
};

// Entries of an index with picture types: the stored code as it is.
class CEntryViewIPB final : public CEntryView {
 public:
  using CEntryView::CEntryView;
  const char16_t* GetTypeCode() const override;
};

// Entries of an index of access points: every picture reads as "I".
class CEntryViewI final : public CEntryView {
 public:
  using CEntryView::CEntryView;
  const char16_t* GetTypeCode() const override { return u"I"; }
};
