#pragma once
// What the element view reads of the element list, by 64-bit index. Any index
// outside the list answers "not open, no lines, kind 0" and changes nothing.
// The store is the one real source; the interface lets the view's geometry be
// checked against lists far larger than a test can fill.

#include <cstdint>

#include "analyser/model/text_block.h"

class CElementStore;

class ElementSource {
 public:
  virtual ~ElementSource() = default;

  virtual int64_t Count() const = 0;
  // First visible index >= from, last visible index <= from; -1 when from is
  // outside the list or no visible element lies that way.
  virtual int64_t NextVisible(int64_t from) const = 0;
  virtual int64_t PrevVisible(int64_t from) const = 0;
  virtual bool IsOpen(int64_t index) const = 0;
  virtual void SetOpen(int64_t index, bool open) = 0;
  virtual void SetAllOpen(bool open) = 0;
  // Lines of the description with the element opened: the height the row
  // takes when open, and whether it can open at all (more than one line).
  virtual int OpenLineCount(int64_t index) const = 0;
  virtual int32_t Kind(int64_t index) const = 0;
  // The description as it stands (detail lines only while open).
  virtual void Describe(int64_t index, CTextBlock& block) const = 0;
};

class StoreElementSource final : public ElementSource {
 public:
  explicit StoreElementSource(CElementStore& store) : store_(store) {}

  int64_t Count() const override;
  int64_t NextVisible(int64_t from) const override;
  int64_t PrevVisible(int64_t from) const override;
  bool IsOpen(int64_t index) const override;
  void SetOpen(int64_t index, bool open) override;
  void SetAllOpen(bool open) override;
  int OpenLineCount(int64_t index) const override;
  int32_t Kind(int64_t index) const override;
  void Describe(int64_t index, CTextBlock& block) const override;

 private:
  CElementStore& store_;
};
