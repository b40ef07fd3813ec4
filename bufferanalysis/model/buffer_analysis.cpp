/*
 * Runs an analysis in two stages that meet in the result: a timing procedure fills the table and
 * params, then a model replays the table into points and events. The store's stream kind picks the
 * procedure, and for MPEG-2 and H.264 the items decide between the constant-rate and the
 * variable-rate model. The lock is held until the function returns, so both stages see the same
 * items.
 */
#include "bufferanalysis/model/buffer_analysis.h"

#include <mutex>

#include "bufferanalysis/model/buffer_models.h"

namespace vessrin {

void BufferAnalysis::Clear() {
  table.Clear();
  points.Clear();
  events.Clear();
  params = BufferParams{};
  resultKind = kResultNone;
}

HRESULT AnalyzeStore(const HeaderItemStore& store, bool endOfStream, BufferAnalysis* result, const Notifier& notify,
                     H264ArrivalRule rule) {
  if (!result) return E_POINTER;
  result->Clear();
  std::lock_guard<std::mutex> hold(store.Lock());
  const Items& items = store.ByIndex();
  const ModelOutput out{&result->points, &result->events};
  // A lambda because params is still zero here; it is called after the timing procedure has set
  // the buffer size and bit rate.
  auto input = [&] { return ModelInput{&result->table, result->params.bufferBytes, result->params.bitRate, endOfStream}; };

  switch (store.Kind()) {
    case kStreamMpeg2: {
      const HRESULT hr = TimeMpeg2(items, &result->table, &result->params, notify);
      if (FAILED(hr)) return hr;
      HRESULT model;
      if (IsMpeg2ConstantRate(items)) {
        result->resultKind = kResultConstantRate;
        model = RunConstantRateVbv(input(), out);
      } else {
        result->resultKind = kResultVariableRate;
        model = RunVariableRateVbv(input(), out);
      }
      // A backwards time is reported but does not fail the run: the points up to the stop are kept
      // and S_OK is returned.
      if (model == kModelTimesBackwards && notify) notify(kIncompleteText, kErrorCaption);
      break;
    }
    case kStreamH264: {
      const HRESULT hr = TimeH264(items, &result->table, &result->params, notify, rule);
      if (FAILED(hr)) return hr;
      if (IsH264ConstantRate(items)) {
        result->resultKind = kResultConstantRate;
        RunConstantRateHrd(input(), out);
      } else {
        result->resultKind = kResultVariableRate;
        RunVariableRateHrd(input(), out);
      }
      break;
    }
    case kStreamVc1: {
      const HRESULT hr = TimeVc1(items, &result->table, &result->params, notify);
      if (FAILED(hr)) return hr;
      result->resultKind = kResultNone;
      RunLeakyBucket(input(), out);
      break;
    }
    case kStreamNone:
      break;
  }
  return S_OK;
}

}  // namespace vessrin
