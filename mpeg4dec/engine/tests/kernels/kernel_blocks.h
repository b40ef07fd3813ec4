#pragma once
// Coefficient blocks the kernel tests feed: the shapes real streams produce
// (DC only, a few low coefficients) and the worst cases (dense blocks at
// the saturation limits, single coefficients anywhere).

#include <array>
#include <cstdint>
#include <random>
#include <string>

namespace mpeg4dec_test {

struct alignas(16) Block {
  std::array<int16_t, 64> v{};
  int16_t* data() { return v.data(); }
  const int16_t* data() const { return v.data(); }
  bool operator==(const Block&) const = default;
};

enum class BlockShape { DcOnly, Sparse, DenseSmall, DenseExtreme, DenseFullRange, SingleCoefficient, Count };

inline const char* ShapeName(BlockShape s) {
  static const char* names[] = {"dc-only", "sparse", "dense-small", "dense-extreme", "dense-full-range", "single"};
  return names[static_cast<int>(s)];
}

// A block of `shape` within -limit..limit-1 (full-range blocks ignore the
// limit and use every int16 value).
inline Block MakeBlock(BlockShape shape, std::mt19937_64& rng, int limit = 2048) {
  Block b;
  auto value = [&](int lo, int hi) { return static_cast<int16_t>(std::uniform_int_distribution<int>(lo, hi)(rng)); };
  switch (shape) {
    case BlockShape::DcOnly: b.v[0] = value(-limit, limit - 1); break;
    case BlockShape::Sparse:
      for (int n = value(1, 6); n > 0; --n) b.v[static_cast<size_t>(value(0, 20))] = value(-limit / 8, limit / 8);
      break;
    case BlockShape::DenseSmall:
      for (auto& c : b.v) c = value(-40, 40);
      break;
    case BlockShape::DenseExtreme:
      for (auto& c : b.v) c = (rng() & 1) ? static_cast<int16_t>(limit - 1) : static_cast<int16_t>(-limit);
      for (int n = value(0, 16); n > 0; --n) b.v[static_cast<size_t>(value(0, 63))] = value(-limit, limit - 1);
      break;
    case BlockShape::DenseFullRange:
      for (auto& c : b.v) c = value(-32768, 32767);
      break;
    default: b.v[static_cast<size_t>(value(0, 63))] = value(-limit, limit - 1);
  }
  return b;
}

inline std::string Describe(const Block& b) {
  std::string s;
  for (int i = 0; i < 64; ++i) s += (i % 8 ? " " : "\n  ") + std::to_string(b.v[static_cast<size_t>(i)]);
  return s;
}

}  // namespace mpeg4dec_test
