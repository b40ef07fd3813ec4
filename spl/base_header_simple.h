#pragma once
// A header with a valid flag. Parse first resets, reads every field, and sets
// the flag only when the fixed values are right and no read ran past the
// data. A header that runs past the data is marked truncated instead: more
// bytes may complete it (a unit cut by a packet boundary), so an in-place
// processor parses it again once they have arrived.
//
// Headers are plain values: listeners copy them.

#include <cstdint>

#include "spl/base_header.h"

namespace SPL {

class BaseHeaderSimple : public BaseHeader {
 public:
  void Reset() override {
    valid_ = false;
    truncated_ = false;
  }
  bool IsValid() const override { return valid_; }
  // Parses the unit at data (its start code included). Headers that need
  // earlier headers parse in context with an operation of their own and
  // answer false here.
  virtual bool Parse(const uint8_t* data, uint32_t size) {
    (void)data, (void)size;
    Reset();
    return false;
  }
  // The last Parse failed only because the header runs past the bytes given.
  bool IsTruncated() const { return truncated_; }

 protected:
  bool valid_ = false;
  bool truncated_ = false;
};

}  // namespace SPL
