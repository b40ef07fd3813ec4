/*
 * Keeps a parameter's named values in a mutex-guarded list, in which a lookup walks from the
 * front.
 */
#include "moduleconfig/valid_values.h"

#include <iterator>

namespace ModuleConfig {

void CValidValues::Add(std::unique_ptr<CParamLimit> entry) {
  std::lock_guard guard(lock_);
  entries_.push_back(std::move(entry));
}

int32_t CValidValues::GetCount() const {
  std::lock_guard guard(lock_);
  return static_cast<int32_t>(entries_.size());
}

const CParamLimit* CValidValues::GetAt(int32_t index) const {
  std::lock_guard guard(lock_);
  if (index < 0 || size_t(index) >= entries_.size()) return nullptr;
  // Nodes own their entries and Add removes none, so the pointer outlives the lock.
  return std::next(entries_.begin(), index)->get();
}

}  // namespace ModuleConfig
