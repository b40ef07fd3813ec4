#pragma once
// What the parser-event sink asks of its analyzer: the offset at which the
// current media file starts within the chain of media files indexed as one.

#include <cstdint>

class IndexatorBase {
 public:
  virtual ~IndexatorBase() = default;
  virtual int64_t GetOffsetBase() const = 0;
  // Where that offset is kept, for a sink that adds it to every transport
  // packet's offset and would rather load it than call for it; null when
  // only GetOffsetBase tells it.
  virtual const int64_t* GetOffsetBaseCell() const { return nullptr; }
};
