#pragma once
// Five decoder-buffer simulations over the rows of a PictureTimingTable.
// Each appends to the curve and the event list; none clears them.

#include <cstdint>

#include "bufferanalysis/model/buffer_lists.h"
#include "bufferanalysis/model/picture_timing_table.h"
#include "platform/com/hresult.h"

namespace vessrin {

struct ModelInput {
  const PictureTimingTable* table = nullptr;
  int32_t bufferBytes = 0;  // B
  int32_t bitRate = 0;      // R, bits per second
  bool endOfStream = false; // E: the whole stream was delivered
};

struct ModelOutput {
  FullnessPoints* points = nullptr;
  BufferEvents* events = nullptr;
};

// Results: 0 ran to the end; 1 times went backwards and the model stopped
// (what it appended stays); E_FAIL refused (no table, R <= 0, B <= 0).
constexpr HRESULT kModelTimesBackwards = 1;

HRESULT RunConstantRateVbv(const ModelInput& in, const ModelOutput& out);
HRESULT RunVariableRateVbv(const ModelInput& in, const ModelOutput& out);
HRESULT RunConstantRateHrd(const ModelInput& in, const ModelOutput& out);
HRESULT RunVariableRateHrd(const ModelInput& in, const ModelOutput& out);
HRESULT RunLeakyBucket(const ModelInput& in, const ModelOutput& out);

}  // namespace vessrin
