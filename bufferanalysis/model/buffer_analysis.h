#pragma once
// One analysis run over a store: the timing procedure of the store's stream
// kind, then the buffer model it calls for. What the analyser object's
// Analyze does, without the object around it.

#include <cstdint>

#include "bufferanalysis/model/buffer_lists.h"
#include "bufferanalysis/model/header_item_store.h"
#include "bufferanalysis/model/picture_timing.h"
#include "bufferanalysis/model/picture_timing_table.h"

namespace vessrin {

inline constexpr const char* kIncompleteText = "Stream have some errors. Analyse is not complete.";

// Which model ran: 0 none or VC-1, 1 a constant-rate model, 2 a variable-rate model.
enum ResultKind : int32_t { kResultNone = 0, kResultConstantRate = 1, kResultVariableRate = 2 };

struct BufferAnalysis {
  PictureTimingTable table;
  FullnessPoints points;
  BufferEvents events;
  BufferParams params;
  ResultKind resultKind = kResultNone;

  void Clear();
};

// Clears `result`, then analyses the store by its stream kind. Takes the
// store's lock for the walk. endOfStream: the whole stream was delivered.
// Returns S_OK, or the timing procedure's error.
HRESULT AnalyzeStore(const HeaderItemStore& store, bool endOfStream, BufferAnalysis* result, const Notifier& notify,
                     H264ArrivalRule rule = H264ArrivalRule::kStandard);

}  // namespace vessrin
