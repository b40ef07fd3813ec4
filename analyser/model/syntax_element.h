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
  explicit CSyntaxElement(int64_t position) : position_(Stored(position)) {}
  CSyntaxElement(const CSyntaxElement&) = delete;
  CSyntaxElement& operator=(const CSyntaxElement&) = delete;
  virtual ~CSyntaxElement() = default;

  // Appends the description lines; several kinds add detail lines only while open.
  virtual void Describe(CTextBlock& block) const;
  // Lines of the description as it stands (depends on the open flag).
  virtual int GetLineCount() const;

  int64_t Position() const { return position_ == kStoredNoPosition ? kNoPosition : position_; }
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
  void SetKind(int32_t kind) { kind_ = static_cast<uint64_t>(kind) & kKindMask; }

 private:
  friend class CElementStore;

  // A file has tens of millions of elements, so position, kind and flags
  // share one word: 54 bits of position reach 8 PiB, far past any file.
  static constexpr int kPositionBits = 54;
  static constexpr int64_t kStoredNoPosition = (int64_t{1} << (kPositionBits - 1)) - 1;
  static constexpr uint64_t kKindMask = 63;
  static_assert(kElementKindCount <= int64_t{kKindMask});
  static constexpr int64_t Stored(int64_t position) {
    return position >= kStoredNoPosition ? kStoredNoPosition : position;
  }

  int64_t position_ : kPositionBits;
  uint64_t kind_ : 6 = kKindNone;
  bool open_ : 1 = false;
  bool marked_ : 1 = false;
  bool visible_ : 1 = true;
  // Made in the store's arena (destroyed in place) rather than on the heap.
  bool inArena_ : 1 = false;
};
