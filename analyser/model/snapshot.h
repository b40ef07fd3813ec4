#pragma once
// Immutable copies of the headers that give later units their context
// (parameter sets, video object layers, sequence layers, entry points):
// made once per header and shared by every element parsed with it.

#include <memory>
#include <new>

// A shared immutable copy of value; null when no memory is left.
template <class T>
std::shared_ptr<const T> Snapshot(const T& value) {
  try {
    return std::make_shared<const T>(value);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
