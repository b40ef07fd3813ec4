#pragma once
// Base of every parsed header.

namespace SPL {

class BaseHeader {
 public:
  virtual ~BaseHeader() = default;
  virtual void Reset() = 0;
  virtual bool IsValid() const = 0;
};

}  // namespace SPL
