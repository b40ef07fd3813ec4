#pragma once
// Pictures are drawn beside each graph's streaming thread, which waits for
// the drawing before it takes its next picture: a surface that dawdles
// there makes its graph late, by a seeded sequence of its own.

#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <thread>

#include "qualitycmp/graph/source_surface.h"

namespace graph_test {

class DawdlingSurface final : public SourceSurface {
 public:
  explicit DawdlingSurface(uint64_t seed) : rng_(seed) {}
  void Present(const uint8_t*, int, int) override {
    const auto pause = rng_() % 4;
    if (pause == 0) std::this_thread::sleep_for(std::chrono::microseconds(rng_() % 3000));
    if (pause == 1) std::this_thread::yield();
  }

 private:
  std::mt19937_64 rng_;
};

// Surfaces for the sources an opener makes, each with its own seed.
inline SourceSurfaceFactory DawdlingSurfaces(uint64_t seed) {
  auto made = std::make_shared<uint64_t>(0);
  return [seed, made](int, const std::string&, int, int) {
    return std::unique_ptr<SourceSurface>(std::make_unique<DawdlingSurface>(seed * 2 + (*made)++));
  };
}

}  // namespace graph_test
