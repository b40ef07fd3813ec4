#pragma once
// 'stts' (decoding time to sample) and 'ctts' (composition offset to
// sample): runs of (sample count, value). A cursor remembers the run of the
// last sample asked for, so asking in rising order costs one step per
// sample, and any other order still gets the value of the sample asked.

#include <vector>

#include "mp4demux/boxes/mp4_base_atom.h"

namespace mp4demux {

struct MP4TimeRun {
  uint32_t count = 0;
  uint32_t value = 0;
};

// The runs and their cursor, shared by 'stts' and 'ctts'.
class MP4TimeRuns {
 public:
  // The value of sample n (from 1); E_FAIL for a sample past the runs.
  HRESULT At(uint64_t n, uint32_t* value);
  std::vector<MP4TimeRun> runs;

 private:
  size_t entry_ = 0;
  uint64_t entryFirst_ = 1;  // number of the first sample of runs[entry_]
};

class CMP4TimeToSampleAtom : public CMP4FullAtom {
 public:
  CMP4TimeToSampleAtom() : CMP4FullAtom(FourCC("stts")) {}
  explicit CMP4TimeToSampleAtom(const CMP4BaseAtom& header) : CMP4FullAtom(header) {}
  HRESULT Read(CMP4BaseStream& stream) override;

  // The delta of sample n (from 1); E_FAIL past the runs.
  HRESULT GetSampleDuration(uint64_t n, uint32_t* duration);
  const std::vector<MP4TimeRun>& GetEntries() const { return runs_.runs; }
  void AddEntry(uint32_t count, uint32_t delta) { runs_.runs.push_back({count, delta}); }

 protected:
  uint64_t PayloadSize() override { return 8 + 8 * runs_.runs.size(); }
  HRESULT WritePayload(CMP4BaseStream& s) override;

 private:
  MP4TimeRuns runs_;
};

class CMP4CompositionTimeToSampleAtom : public CMP4FullAtom {
 public:
  CMP4CompositionTimeToSampleAtom() : CMP4FullAtom(FourCC("ctts")) {}
  explicit CMP4CompositionTimeToSampleAtom(const CMP4BaseAtom& header) : CMP4FullAtom(header) {}
  HRESULT Read(CMP4BaseStream& stream) override;

  // The composition offset of sample n (signed in version 1); 0 for an
  // empty table; E_FAIL past the runs.
  HRESULT GetCompositionOffset(uint64_t n, int64_t* offset);
  const std::vector<MP4TimeRun>& GetEntries() const { return runs_.runs; }
  void AddEntry(uint32_t count, uint32_t offset) { runs_.runs.push_back({count, offset}); }

 protected:
  uint64_t PayloadSize() override { return 8 + 8 * runs_.runs.size(); }
  HRESULT WritePayload(CMP4BaseStream& s) override;

 private:
  MP4TimeRuns runs_;
};

}  // namespace mp4demux
