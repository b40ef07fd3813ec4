/*
 * Turns a source's picture list into frame records, size figures and lookup maps. Build comes
 * first and fills the records in the source's order, along with the plain averages and extremes.
 * BuildMaps then sorts them by number, offset and time. The frame rate functions walk byNumber, so
 * they need BuildMaps before them, and ComputeAverages takes its weight from the estimated rate,
 * so it depends on the maps too.
 */
#include "mainprog/backend/frame_list.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Reports whole percentages of `count` steps, each one once.
class PercentProgress {
 public:
  // With fewer than 100 steps the division gives 0, and At then reports nothing; Begin and End are
  // still sent. A null sink turns the whole object into a no-op.
  PercentProgress(ProgressSink* sink, int64_t count, const char* text) : sink_(sink), step_(count / 100) {
    if (sink_) sink_->Begin(text, "progress...");
  }
  // Ending in the destructor closes the progress display on whichever path the caller leaves.
  ~PercentProgress() {
    if (sink_) sink_->End();
  }
  void At(int64_t i) {
    if (!sink_ || step_ == 0) return;
    const int64_t percent = i / step_;
    if (percent != last_) sink_->SetPos(static_cast<int>(last_ = percent));
  }

 private:
  ProgressSink* sink_;
  int64_t step_;
  int64_t last_ = -1;
};

// Display numbers for pictures stored in decoding order: the B pictures that
// follow a reference picture are shown before it.
void RenumberIntoDisplayOrder(std::vector<FrameEntry>& records) {
  const size_t n = records.size();
  for (size_t i = 0; i < n;) {
    size_t b = i + 1;
    while (b < n && records[b].type == kFrameB && records[i].type != kFrameB) ++b;
    const size_t bCount = b - i - 1;
    if (bCount == 0) {
      records[i].number = static_cast<int32_t>(i);
      ++i;
      continue;
    }
    for (size_t k = 0; k < bCount; ++k) records[i + 1 + k].number = static_cast<int32_t>(i + k);
    records[i].number = static_cast<int32_t>(i + bCount);
    i = b;
  }
}

}  // namespace

void FrameList::Clear() {
  byNumber.Clear();
  byOffset.Clear();
  byTime.Clear();
  bySampleTime.Clear();
  records = {};
  // Build's running minimum and maximum start from the initial values of FrameFigures, so figures
  // of an earlier list must not survive.
  figures = FrameFigures();
}

void FrameList::Build(CFrameIndexSource& source, int32_t kind, ProgressSink* progress) {
  Clear();
  const int32_t n = source.GetFrameCount();
  PercentProgress percent(progress, n, "please wait, while compiling index.");
  records.reserve(static_cast<size_t>(n));
  int32_t gop = n > 0 && source.GetFrameType(0) == kFrameI ? -1 : 0;
  int64_t total = 0;
  int64_t sum[3] = {}, count[3] = {};
  uint32_t largestOfType[3] = {};
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t size = static_cast<uint32_t>(source.GetSize(i));
    const int32_t type = source.GetFrameType(i);
    if (type == kFrameI) ++gop;
    FrameEntry r;
    r.number = source.GetNumber(i);
    r.index = i;
    r.gop = gop;
    r.type = type;
    // The field is signed but holds the unsigned size's bits, which is why ComputeAverages casts
    // it back to uint32_t before adding.
    r.size = static_cast<int32_t>(size);
    r.offset = source.GetOffset(i);
    r.time = source.GetTime(i);
    r.sampleTime = source.GetSampleTime(i);
    records.push_back(r);
    total += size;
    figures.largestSize = std::max(figures.largestSize, size);
    figures.smallestSize = std::min(figures.smallestSize, size);
    // The type is used as an array index, so the range check is needed; a picture of unknown type
    // counts in the total but in none of the three types.
    if (type >= kFrameI && type <= kFrameB) {
      sum[type] += size;
      ++count[type];
      largestOfType[type] = std::max(largestOfType[type], size);
    }
    percent.At(i);
  }
  // Only AVI sources without display numbers of their own are renumbered; for the others the
  // numbers and times read above stand.
  if (kind == kStreamAvi && !source.GivesDisplayNumbers()) {
    RenumberIntoDisplayOrder(records);
    // The source's times belong to decoding slots; a picture is shown in the
    // slot of its display number.
    for (FrameEntry& r : records) r.time = r.sampleTime = source.GetTime(r.number);
  }
  figures.averageSize = n > 0 ? static_cast<int32_t>(total / n) : 0;
  for (int t = 0; t < 3; ++t) {
    figures.averageSizeOfType[t] = count[t] ? static_cast<int32_t>(sum[t] / count[t]) : 0;
    figures.largestSizeOfType[t] = static_cast<int32_t>(largestOfType[t]);
  }
}

void FrameList::BuildMaps(ProgressSink* progress) {
  // 400 steps make one percent 4 steps, so the calls with 100, 200 and 300 report 25, 50 and 75,
  // one quarter for each finished map.
  PercentProgress percent(progress, 400, "please wait, while compiling sub indexes.");
  figures.largestNumber = 0;
  for (const FrameEntry& r : records) figures.largestNumber = std::max(figures.largestNumber, r.number);
  byNumber.Build(records);
  percent.At(100);
  byOffset.Build(records);
  percent.At(200);
  byTime.Build(records);
  percent.At(300);
  bySampleTime.Build(records);
}

// Compares neighbouring time steps in display order. Steps of 333,666 and 333,667 count as equal,
// while 400,000 followed by 800,000 marks the rate as variable, and the first such change settles
// it. With fewer than three pictures there are no two steps to compare.
void FrameList::CheckVariableFrameRate() {
  figures.variableFrameRate = false;
  bool havePrevious = false, haveDifference = false;
  int64_t previousTime = 0, previousDifference = 0;
  for (size_t i = 0; i < byNumber.Size(); ++i) {
    const int64_t time = records[static_cast<size_t>(byNumber.PositionAt(i))].time;
    if (havePrevious) {
      // Times truncated to 100 ns (30000/1001 material) wobble by one unit.
      // A damaged file's times may lie too far apart for a difference: such
      // steps are uneven anyway.
      int64_t difference = 0, change = 0;
      if (__builtin_sub_overflow(time, previousTime, &difference) ||
          (haveDifference && (__builtin_sub_overflow(difference, previousDifference, &change) || change > 1 ||
                              change < -1))) {
        figures.variableFrameRate = true;
        return;
      }
      previousDifference = difference;
      haveDifference = true;
    }
    previousTime = time;
    havePrevious = true;
  }
}

double FrameList::EstimateFrameRate(double fallback) const {
  if (byNumber.Size() < 2) return fallback;
  const FrameEntry& first = records[static_cast<size_t>(byNumber.PositionAt(0))];
  const FrameEntry& last = records[static_cast<size_t>(byNumber.PositionAt(byNumber.Size() - 1))];
  // Uses the span of display numbers, not the count of records, so gaps in the numbering do not
  // lower the rate: numbers 0 to 250 over 100,000,000 units give 250 * 10,000,000 / 100,000,000 =
  // 25.
  const double numbers = static_cast<double>(last.number) - first.number;
  const double time = static_cast<double>(last.time) - static_cast<double>(first.time);
  // Catches equal first and last times, which would divide by zero, and times that run backwards.
  if (time <= 0) return fallback;
  const double rate = numbers * 10'000'000.0 / time;
  return std::isfinite(rate) && rate > 0 ? rate : fallback;
}

void FrameList::ComputeAverages(int64_t mediaFileSize) {
  const size_t n = records.size();
  if (n == 0) return;
  // The weight is a whole number of pictures, at least one.
  const double estimate = std::floor(EstimateFrameRate());
  // An estimate of 29.97 becomes a weight of 29. The upper limit keeps the conversion to an
  // integer defined for a huge rate.
  const int64_t w = static_cast<int64_t>(std::clamp(estimate, 1.0, 2147483647.0));

  int64_t firstSum = 0;
  // The average starts from the first w sizes together, so a large first picture does not set the
  // starting level alone.
  for (size_t k = 0; k < n && static_cast<int64_t>(k) < w; ++k) firstSum += static_cast<uint32_t>(records[k].size);
  float a = static_cast<float>(static_cast<double>(firstSum) / static_cast<double>(w));
  // Converting a float outside the int32_t range is undefined, so the value is limited first.
  const auto store = [](float value) {
    return static_cast<int32_t>(std::clamp<double>(value, std::numeric_limits<int32_t>::min(),
                                                   std::numeric_limits<int32_t>::max()));
  };
  records[0].runningAverage = store(a);
  figures.largestRunningAverage = figures.smallestRunningAverage = records[0].runningAverage;
  for (size_t k = 1; k < n; ++k) {
    // Each picture moves the average by 1/w of its distance from it: with w = 25, an average of
    // 1000 and a size of 3500 the result is (24 * 1000 + 3500) / 25 = 1100.
    a = static_cast<float>((static_cast<double>(w - 1) * a + static_cast<uint32_t>(records[k].size)) /
                           static_cast<double>(w));
    records[k].runningAverage = store(a);
    figures.largestRunningAverage = std::max(figures.largestRunningAverage, records[k].runningAverage);
    // An average of exactly zero is left out of the minimum.
    if (a != 0) figures.smallestRunningAverage = std::min(figures.smallestRunningAverage, records[k].runningAverage);
  }
  figures.averageSizeFromFileSize = static_cast<int32_t>(mediaFileSize / static_cast<int64_t>(n));

  // Window of record j: positions j - h .. j + h - 1 inside the list.
  std::vector<int64_t> prefix(n + 1, 0);
  // prefix[k] is the sum of the first k sizes, so any window's sum is one subtraction, however
  // wide the window is.
  for (size_t k = 0; k < n; ++k) prefix[k + 1] = prefix[k] + static_cast<uint32_t>(records[k].size);
  // Integer halving: w = 25 gives h = 12 and a full window of 24 records. Record 5 of a long list
  // has only positions 0 to 16, and its sum is divided by those 17.
  const int64_t h = w / 2;
  for (size_t j = 0; j < n; ++j) {
    const int64_t from = std::max<int64_t>(0, static_cast<int64_t>(j) - h);
    const int64_t to = std::min<int64_t>(static_cast<int64_t>(n), static_cast<int64_t>(j) + h);  // exclusive
    const int64_t count = to - from;
    const int64_t sum = count > 0 ? prefix[static_cast<size_t>(to)] - prefix[static_cast<size_t>(from)] : 0;
    // Testing the sum also covers an empty window, which w = 1 produces through h = 0, so there is
    // no division by zero.
    records[j].windowAverage = sum == 0 ? 0 : static_cast<int32_t>(sum / count);
  }
}
