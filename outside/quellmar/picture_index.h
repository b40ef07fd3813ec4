#pragma once
// A copy of the index the demultiplexer positions by: one entry per
// picture in the order the file holds them, with its display number, time,
// file offset (of the packet the picture starts in) and type. Taken once
// when the index is attached, so reading never calls back into it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/hresult.h"

struct IMediaIndex;

namespace quellmar {

struct IndexEntry {
  int64_t time = 0;  // 100 ns
  int32_t number = 0;
  int64_t offset = 0;
  bool intra = false;  // I or IDR
  bool idr = false;
};

class PictureIndex {
 public:
  // E_INVALIDARG for an index with an offset at or past `fileLength` (when
  // that is known, > 0) or one that cannot be read.
  HRESULT Load(IMediaIndex* index, int64_t fileLength);
  void Assign(std::vector<IndexEntry> entries) { entries_ = std::move(entries); }

  bool Empty() const { return entries_.empty(); }
  size_t Size() const { return entries_.size(); }
  const IndexEntry& operator[](size_t i) const { return entries_[i]; }

  // The entry shown as picture `number`.
  std::optional<size_t> FindNumber(int64_t number) const;
  // The entry shown last at or before `time`.
  std::optional<size_t> FindTime(int64_t time) const;
  // Where reading starts so that `target` and every later picture decode as
  // when the file is read from its start: the latest intra entry at or
  // before it, one further back when the target is shown before that entry
  // (a leading picture of an open GOP) or when the entry is an H.264 I
  // picture that is not IDR. None when no such entry precedes the target
  // (a file cut after its intra picture): reading then starts at the
  // file's start, as without an index.
  std::optional<size_t> StartFor(size_t target, bool h264) const;
  // The latest intra entry stored before `before`.
  std::optional<size_t> PreviousIntra(size_t before) const;
  // The entry a picture starting in the packet at `offset` is, searching
  // from `expected` on; none when no later entry has that offset.
  std::optional<size_t> Match(size_t expected, int64_t offset) const;
  // The time past the last picture: its time plus one picture period.
  int64_t Duration() const;

 private:
  std::vector<IndexEntry> entries_;
};

}  // namespace quellmar
