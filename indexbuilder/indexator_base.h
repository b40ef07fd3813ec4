#pragma once
// What the parser-event sink asks of its analyzer: the offset at which the
// current media file starts within the chain of media files indexed as one.

#include <cstdint>

class IndexatorBase {
 public:
  virtual ~IndexatorBase() = default;
  virtual int64_t GetOffsetBase() const = 0;
};
