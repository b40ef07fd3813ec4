#pragma once
// The statistics of the frame list's pictures, kept apart from the list:
// storage for a run of pictures is made when the first of them is shown,
// so a long file costs only what has been looked at. Not locked: the
// navigator guards it.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "mainprog/backend/frame_records.h"

class StatisticsStore {
 public:
  void Reset(size_t pictures) {
    chunks_.clear();
    chunks_.resize((pictures + kChunk - 1) / kChunk);
  }
  // Fresh statistics for a picture never given any.
  FrameStatistics Get(size_t position) const {
    const size_t c = position / kChunk;
    if (c >= chunks_.size() || !chunks_[c]) return FrameStatistics();
    return (*chunks_[c])[position % kChunk];
  }
  void Set(size_t position, const FrameStatistics& stats) {
    const size_t c = position / kChunk;
    if (c >= chunks_.size()) chunks_.resize(c + 1);
    if (!chunks_[c]) chunks_[c] = std::make_unique<Chunk>();
    (*chunks_[c])[position % kChunk] = stats;
  }

 private:
  static constexpr size_t kChunk = 4096;
  using Chunk = std::array<FrameStatistics, kChunk>;  // each element starts fresh
  std::vector<std::unique_ptr<Chunk>> chunks_;
};
