#pragma once
// The base of every syntax element: one reported unit of the file with its
// position, kind and view flags, able to describe itself as text. Subclasses
// add a copy of the parsed header.

#include <cstdint>

#include "analyser/model/element_kind.h"
#include "analyser/model/text_block.h"

class CElementStore;

class CSyntaxElement {
 public:
  explicit CSyntaxElement(int64_t position) : position_(position) {}
  CSyntaxElement(const CSyntaxElement&) = delete;
  CSyntaxElement& operator=(const CSyntaxElement&) = delete;
  virtual ~CSyntaxElement() = default;

  // Appends the description lines; several kinds add detail lines only while open.
  virtual void Describe(CTextBlock& block) const;
  // Lines of the description as it stands (depends on the open flag).
  virtual int GetLineCount() const;

  int64_t Position() const { return position_; }
  int32_t Kind() const { return kind_; }
  bool IsOpen() const { return open_; }
  bool IsMarked() const { return marked_; }
  bool IsVisible() const { return visible_; }

  void SetOpen(bool open) { open_ = open; }
  void SetMarked(bool marked) { marked_ = marked; }
  void SetVisible(bool visible) { visible_ = visible; }

  // Position of elements that belong to no byte of the file (PAT, PMT).
  static constexpr int64_t kNoPosition = 0x7FFFFFFFFFFFFFFF;

 protected:
  void SetKind(int32_t kind) { kind_ = kind; }

 private:
  friend class CElementStore;

  int64_t position_;
  int32_t kind_ = kKindNone;
  bool open_ = false;
  bool marked_ = false;
  bool visible_ = true;
  // Made in the store's arena (destroyed in place) rather than on the heap.
  bool inArena_ = false;
};
