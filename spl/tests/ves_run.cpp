/*
 * Feeds bytes to a fresh processor with a recorder attached and returns the recorded events, so
 * runs share no state. The listener and the slice option are set before feeding, or early headers
 * would be missed or read under the wrong setting.
 */
#include "spl/tests/ves_run.h"

#include <memory>

namespace spl_test {

std::vector<VesEvent> RunVes(const std::vector<uint8_t>& bytes, const FeedOptions& options) {
  VesProcessor processor;
  VesRecorder recorder;
  processor.GetStream().AddListener(&recorder);
  Feed(processor, bytes.data(), bytes.size(), options);
  return recorder.events;
}

std::vector<VesEvent> RunVesInPieces(const std::vector<uint8_t>& bytes, const std::function<uint32_t()>& nextPiece,
                                     bool passOverSlices) {
  // Large: the in-place processor holds a 16 MiB buffer.
  auto processor = std::make_unique<VesInPlace>();
  processor->GetParser().SetPassOverSlices(passOverSlices);
  VesRecorder recorder;
  processor->GetStream().AddListener(&recorder);
  FeedPieces(*processor, bytes.data(), bytes.size(), nextPiece);
  return recorder.events;
}

std::function<uint32_t()> Sizes(std::vector<uint32_t> sizes) {
  // The position lives inside the closure: {3, 5} yields 3, 5, 3, 5. An empty list would divide by
  // zero.
  return [sizes = std::move(sizes), i = size_t{0}]() mutable { return sizes[i++ % sizes.size()]; };
}

}  // namespace spl_test
