#pragma once
// Picture statistics of a source frame against its reference frame: PSNR,
// NQI and VQM per plane and combined, with running averages, and the
// delimited log of one row per measured frame.

#include <cstdint>
#include <cstdio>
#include <string>

#include "metrics/common/quality_metric.h"
#include "platform/com/hresult.h"

// Eight values per metric: averages then current values of Y, U, V and
// their combination.
struct StatValues {
  float avgY = 0, avgU = 0, avgV = 0, avgYuv = 0;
  float curY = 0, curU = 0, curV = 0, curYuv = 0;
};

class CStatMetric {
 public:
  virtual ~CStatMetric() = default;
  // Measures frameA (source) against frameB (reference); n counts the
  // frames measured before this one since the last reset.
  virtual void Calc(const MetricRegion& region, const uint8_t* frameA, const uint8_t* frameB,
                    const PlaneLayout& layout, int n) = 0;
  virtual void Reset() { values = {}; }
  // The combined values: a third of the plane sums, in single precision.
  void UpdateYuv();

  StatValues values;

 protected:
  // Running mean of the current values over n + 1 frames.
  void AverageCurrent(int n);
};

enum PsnrType : int { kPsnrAverage = 0, kPsnrOverall = 1 };

// What identical planes read.
constexpr double kEqualPlanesPsnr = 99.99;

class CStatPsnr : public CStatMetric {
 public:
  void Calc(const MetricRegion& region, const uint8_t* frameA, const uint8_t* frameB, const PlaneLayout& layout,
            int n) override;
  void Reset() override;
  int psnrType = kPsnrAverage;

 private:
  double sums_[3] = {0, 0, 0};  // per-plane PSNR (average type) or squared error (overall type)
};

class CStatNqi : public CStatMetric {
 public:
  void Calc(const MetricRegion& region, const uint8_t* frameA, const uint8_t* frameB, const PlaneLayout& layout,
            int n) override;
};

class CStatVqm : public CStatMetric {
 public:
  // Always the whole picture: VQM ignores the region.
  void Calc(const MetricRegion& region, const uint8_t* frameA, const uint8_t* frameB, const PlaneLayout& layout,
            int n) override;
};

enum StatMode : int { kStatNone = 0, kStatPsnr = 1, kStatNqi = 2, kStatVqm = 3, kStatAll = 4 };
enum LogDelimiter : int { kCommas = 0, kSemicolons = 1 };

// What the log's header names.
struct StatLogSources {
  std::string sourcePath;
  int sourceFrames = 0;
  std::string referencePath;
  int referenceFrames = 0;
  int width = 0;
  int height = 0;
};

class CStatistics {
 public:
  void SetMode(int mode);
  int Mode() const { return mode_; }
  void ResetAll();
  void SetPsnrType(int type) { psnr.psnrType = type; }
  int PsnrType() const { return psnr.psnrType; }

  void ProcessFrame(const uint8_t* frameA, const uint8_t* frameB, const PlaneLayout& layout, int frameNumber);
  int FramesMeasured() const { return counter_; }
  // Values of metric 1 (PSNR), 2 (NQI) or 3 (VQM); null for any other.
  const StatValues* Values(int metric) const;

  // Starts a new log at path; E_FAIL when recording is off. A log that
  // cannot be created is not written.
  HRESULT StartLog(const std::string& path, const StatLogSources& sources);
  // Appends a header for another pair of files to the log being recorded:
  // its rows follow under it. E_FAIL when nothing is recorded.
  HRESULT StartLogSection(const StatLogSources& sources);
  // Appends the row of the last measured frame; E_FAIL when the log cannot be opened.
  HRESULT AppendRow(int frameNumber);

  MetricRegion region;
  bool recording = false;
  int delimiter = kCommas;
  CStatPsnr psnr;
  CStatNqi nqi;
  CStatVqm vqm;

 private:
  void WriteLogHeader(std::FILE* f, const StatLogSources& sources) const;

  int mode_ = kStatNone;
  int counter_ = 0;
  std::string logPath_;
};
