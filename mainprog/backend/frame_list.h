#pragma once
// The navigator's frame list: one record per picture in stream order, the
// look-up maps by display number, byte offset and time, and the per-file
// figures the texts and the chart show.

#include <cstdint>
#include <vector>

#include "mainprog/backend/frame_index_source.h"
#include "mainprog/backend/frame_records.h"
#include "mainprog/backend/navigator_ports.h"
#include "mainprog/backend/record_index.h"

struct FrameFigures {
  uint32_t largestSize = 0;
  uint32_t smallestSize = 0xFFFFFFFF;
  int32_t averageSize = 0;
  int32_t averageSizeOfType[3] = {};  // I, P, B
  int32_t largestSizeOfType[3] = {};
  int32_t largestNumber = 0;
  int32_t largestRunningAverage = 0;
  int32_t smallestRunningAverage = 0;
  int32_t averageSizeFromFileSize = 0;
  bool variableFrameRate = false;
};

enum StreamKind : int32_t { kStreamNone = 0, kStreamMpeg = 1, kStreamMp4 = 2, kStreamAvi = 3 };

struct FrameList {
  FrameList() = default;
  // The indexes point into `records`: copies are not meant.
  FrameList(const FrameList&) = delete;
  FrameList& operator=(const FrameList&) = delete;
  void Clear();

  std::vector<FrameEntry> records;
  RecordIndex<&FrameEntry::number> byNumber;
  RecordIndex<&FrameEntry::offset> byOffset;
  RecordIndex<&FrameEntry::time> byTime;
  RecordIndex<&FrameEntry::sampleTime> bySampleTime;
  FrameFigures figures;

  // Reads every picture of `source`; AVI pictures (kind 3) are renumbered
  // into display order.
  void Build(CFrameIndexSource& source, int32_t kind, ProgressSink* progress);
  void BuildMaps(ProgressSink* progress);
  void CheckVariableFrameRate();
  // Pictures per second from the times of the smallest and largest display
  // numbers; `fallback` when they give no positive, finite rate.
  double EstimateFrameRate(double fallback = 30.0) const;
  void ComputeAverages(int64_t mediaFileSize);
};
