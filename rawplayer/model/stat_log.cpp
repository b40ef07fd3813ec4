// The statistics log: a header naming the files and columns, then one row
// of current and average values per measured frame.

#include <cstdio>
#include <memory>

#include "platform/text/fixed_number.h"
#include "rawplayer/model/statistics.h"

namespace {

// unique_ptr skips the deleter for a null pointer, so fclose never gets the null of a failed
// fopen.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

const char* const kMetricNames[] = {"PSNR", "NQI", "VQM"};
// Indexed by StatMode; the empty first entry stands for kStatNone.
const char* const kModeNames[] = {"", "PSNR", "NQI", "VQM", "All"};

bool Measures(int mode, int metric) { return mode == metric || mode == kStatAll; }

// Writes eight column names, such as PSNR_curY, current before average. WriteValues must keep this
// order, although StatValues declares the averages first.
void WriteGroup(std::FILE* f, char sep, const char* metric) {
  for (const char* when : {"cur", "avr"})
    for (const char* plane : {"Y", "U", "V", "YUV"}) std::fprintf(f, "%c%s_%s%s", sep, metric, when, plane);
}

void WriteValues(std::FILE* f, char sep, const StatValues& v) {
  for (float x : {v.curY, v.curU, v.curV, v.curYuv, v.avgY, v.avgU, v.avgV, v.avgYuv}) {
    std::fputc(sep, f);
    std::fputs(FixedNumber(static_cast<double>(x), 3, 5).c_str(), f);
  }
}

}  // namespace

void CStatistics::WriteLogHeader(std::FILE* f, const StatLogSources& s) const {
  std::fprintf(f, "source file: %s (%d fr)\n", s.sourcePath.c_str(), s.sourceFrames);
  std::fprintf(f, "original file: %s (%d fr)\n", s.referencePath.c_str(), s.referenceFrames);
  std::fprintf(f, "resolution: %dx%d\n", s.width, s.height);
  if (mode_ >= kStatPsnr && mode_ <= kStatAll) std::fprintf(f, "statistic: %s\n", kModeNames[mode_]);
  if (region.mode == MetricRegion::kInside || region.mode == MetricRegion::kOutside) {
    std::fputs(region.mode == MetricRegion::kInside ? "crop: Normal " : "crop: Inverse ", f);
    std::fprintf(f, "leftup: %d:%d rightdown %d:%d\n", region.x1, region.y1, region.x2, region.y2);
  }
  const char sep = delimiter == kSemicolons ? ';' : ',';
  std::fputs("fr_num", f);
  for (int m = kStatPsnr; m <= kStatVqm; ++m)
    if (Measures(mode_, m)) WriteGroup(f, sep, kMetricNames[m - 1]);
  std::fputs("\n", f);
}

// The path is kept even when recording is off, so StartLogSection and AppendRow can use it once
// recording is on. Opening for writing empties a log already at that path.
HRESULT CStatistics::StartLog(const std::string& path, const StatLogSources& s) {
  logPath_ = path;
  if (!recording) return E_FAIL;
  // Binary mode: the log's lines end in LF on every system.
  File f(std::fopen(path.c_str(), "wb"));
  if (!f) return S_OK;
  WriteLogHeader(f.get(), s);
  return S_OK;
}

// Appending keeps the rows already written. Unlike in StartLog, a file that cannot be opened is
// reported as a failure.
HRESULT CStatistics::StartLogSection(const StatLogSources& s) {
  if (!recording || logPath_.empty()) return E_FAIL;
  File f(std::fopen(logPath_.c_str(), "ab"));
  if (!f) return E_FAIL;
  WriteLogHeader(f.get(), s);
  return S_OK;
}

// Opens and closes the file for each row, so no row waits in a stdio buffer between frames. The
// metric values must already be those of frameNumber; ProcessFrame calls this after every selected
// metric is updated.
HRESULT CStatistics::AppendRow(int frameNumber) {
  File f(std::fopen(logPath_.c_str(), "ab"));
  if (!f) return E_FAIL;
  // An unknown delimiter or mode adds no row yet still returns success.
  if (delimiter != kCommas && delimiter != kSemicolons) return S_OK;
  if (mode_ < kStatPsnr || mode_ > kStatAll) return S_OK;
  const char sep = delimiter == kSemicolons ? ';' : ',';
  std::fprintf(f.get(), "%d", frameNumber);
  for (int m = kStatPsnr; m <= kStatVqm; ++m)
    if (Measures(mode_, m)) WriteValues(f.get(), sep, *Values(m));
  std::fputs("\n", f.get());
  return S_OK;
}
