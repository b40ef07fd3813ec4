#pragma once
// The curves of the Times Dynamics dialog, collected from the store without
// any widget: per time-stamped packet of the Base stream its distance to
// the nearest (by byte position) packet of the Complementary stream
// ("interleave"), the difference between consecutive time stamps of the
// Base stream ("Dynamic PTS/DTS"), or between consecutive PCRs of the Base
// PID ("Dynamic PCR"). Values are 90 kHz ticks; time stamps are 33-bit
// counters, so every difference is taken across their wrap.

#include <cstdint>
#include <string>
#include <vector>

#include "analyser/model/analysis_session.h"
#include "analyser/model/element_store.h"

struct CTimeSeries {
  std::vector<int64_t> elements;  // store index of the element of each point
  std::vector<int64_t> deltas;    // the plotted value
  std::vector<int64_t> partners;  // the Complementary packet measured against (0 for the dynamic curves)
  int64_t maximum = 0;
  int64_t minimum = 0;

  int64_t Count() const { return static_cast<int64_t>(deltas.size()); }
  void Reset();
  void Append(int64_t element, int64_t delta, int64_t partner);
  // 0 for an index outside 0 .. Count() - 1.
  int64_t Element(int64_t i) const;
  int64_t Delta(int64_t i) const;
  int64_t Partner(int64_t i) const;
};

enum class TimesMode { kInterleave, kDynamicPtsDts, kDynamicPcr };

// A stream of the stream table: its PID (transport streams), stream id and
// sub-stream id.
struct TimesStream {
  uint16_t pid = 0;
  uint8_t streamId = 0;
  uint8_t subStreamId = 0;
};

struct TimesQuery {
  CAnalysisSession::StreamKind kind = CAnalysisSession::kStreamNone;
  TimesMode mode = TimesMode::kInterleave;
  TimesStream base;
  TimesStream complementary;  // interleave only
  bool useDts = true;         // a packet's time is its DTS when it has one
};

// One pass over the store (plus one over the Complementary packets):
// linear in the number of elements whatever the streams.
CTimeSeries CollectTimeSeries(const CElementStore& store, const TimesQuery& query);

// The read-out of a picked point: the time stamp (or PCR) of its element and
// the point's delta, "PTS: %s (%s) Delta: %s ms (%s)"; empty for an element
// without one.
std::string PointReadout(const CSyntaxElement& element, bool useDts, int64_t delta);
