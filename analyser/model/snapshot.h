#pragma once
// Immutable copies of the headers that give later units their context
// (parameter sets, video object layers, sequence layers, entry points):
// made once per header and shared by every element parsed with it.

#include <cstring>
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

namespace snapshot_detail {

// A copy of value in memory zero-filled first: a copy leaves the padding
// between members alone, so two such copies of equal headers have equal
// bytes, while the parser's own header holds whatever its padding held.
template <class T>
T* CopyOnZeros(void* memory, const T& value) {
  std::memset(memory, 0, sizeof(T));
  return new (memory) T(value);
}

}  // namespace snapshot_detail

// previous when value is the same header (a set repeated before every
// picture is kept once, whatever the length of the file), else a new
// snapshot; null when no memory is left. Headers are compared byte for
// byte, so this is only for headers that own no memory: a pointer member
// would compare addresses, not contents.
template <class T>
std::shared_ptr<const T> SnapshotReusing(const T& value, const std::shared_ptr<const T>& previous) {
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
  if (previous) {
    alignas(T) unsigned char candidate[sizeof(T)];
    const T* copy = snapshot_detail::CopyOnZeros(candidate, value);
    const bool same = std::memcmp(static_cast<const void*>(previous.get()), candidate, sizeof(T)) == 0;
    copy->~T();
    if (same) return previous;
  }
  void* memory = ::operator new(sizeof(T), std::nothrow);
  if (!memory) return nullptr;
  const T* made = nullptr;
  try {
    made = snapshot_detail::CopyOnZeros(memory, value);
  } catch (...) {
    ::operator delete(memory);
    return nullptr;
  }
  try {
    // On failure the deleter runs.
    return std::shared_ptr<const T>(made, [](const T* p) {
      p->~T();
      ::operator delete(const_cast<T*>(p));
    });
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
