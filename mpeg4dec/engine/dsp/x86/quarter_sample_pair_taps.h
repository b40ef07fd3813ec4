#pragma once
// The byte shuffles and signed taps the multiply-add members of quarter-sample
// interpolation share: one shuffle per pair of taps gathers, for eight outputs
// at once, the two samples of that pair (the mirrored ends of the row
// included), and a multiply-add of unsigned samples by the taps (-1, 3),
// (-6, 20), (20, -6), (3, -1) sums each pair in 16 bits. Data only: every
// member's file may include it whatever its instruction set.

#include <array>
#include <cstddef>
#include <cstdint>

namespace mpeg4dec {
namespace {

// Index i of a line of n + 1 samples (0..n), mirrored beyond both ends.
constexpr int Mirror(int i, int n) { return i < 0 ? -1 - i : i > n ? 2 * n + 1 - i : i; }

// The byte shuffles of tap pair g (taps 2g, 2g + 1) for eight outputs from
// `first` on, in a line of n + 1 samples: output j takes samples
// Mirror(first + j + 2g - 3) and the next one, found in a 16-byte word
// through `byteOf`.
template <typename ByteOf>
constexpr std::array<std::array<uint8_t, 16>, 4> PairShuffles(int n, int first, ByteOf byteOf) {
  std::array<std::array<uint8_t, 16>, 4> masks{};
  for (int g = 0; g < 4; ++g)
    for (int j = 0; j < 8; ++j)
      for (int t = 0; t < 2; ++t)
        masks[static_cast<size_t>(g)][static_cast<size_t>(2 * j + t)] =
            static_cast<uint8_t>(byteOf(Mirror(first + j + 2 * g + t - 3, n)));
  return masks;
}

// Eight-wide rows: samples 0..7 in bytes 0..7 of the word, 1..8 in 8..15.
constexpr auto kWidth8 = PairShuffles(8, 0, [](int i) { return i <= 7 ? i : 8 + i - 1; });
// Sixteen-wide rows: outputs 0..7 from samples 0..15 (they need 0..11),
// outputs 8..15 from samples 1..16 (they need 5..16).
constexpr auto kWidth16Low = PairShuffles(16, 0, [](int i) { return i; });
constexpr auto kWidth16High = PairShuffles(16, 8, [](int i) { return i - 1; });

alignas(16) constexpr int8_t kPairTaps[4][16] = {
    {-1, 3, -1, 3, -1, 3, -1, 3, -1, 3, -1, 3, -1, 3, -1, 3},
    {-6, 20, -6, 20, -6, 20, -6, 20, -6, 20, -6, 20, -6, 20, -6, 20},
    {20, -6, 20, -6, 20, -6, 20, -6, 20, -6, 20, -6, 20, -6, 20, -6},
    {3, -1, 3, -1, 3, -1, 3, -1, 3, -1, 3, -1, 3, -1, 3, -1}};

}  // namespace
}  // namespace mpeg4dec
