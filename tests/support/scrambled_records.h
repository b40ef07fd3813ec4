#pragma once
// Helpers of the seeded hostile-record tests: a record's bytes overwritten
// from the generator, and one of a few chosen values.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <random>
#include <type_traits>

namespace test_support {

template <class T>
void Scramble(std::mt19937_64& rng, T& record) {
  static_assert(std::is_trivially_copyable_v<T>);
  auto* bytes = reinterpret_cast<unsigned char*>(&record);
  for (size_t i = 0; i < sizeof(T); i += 8) {
    const uint64_t r = rng();
    std::memcpy(bytes + i, &r, std::min<size_t>(8, sizeof(T) - i));
  }
}

inline int Pick(std::mt19937_64& rng, std::initializer_list<int> values) {
  return *(values.begin() + rng() % values.size());
}

}  // namespace test_support
