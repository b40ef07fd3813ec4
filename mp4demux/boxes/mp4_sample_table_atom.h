#pragma once
// 'stbl': the sample table of a track. Answers, per sample, where it lies
// in the file, how big it is, how long it lasts and which sync sample it
// depends on.

#include "mp4demux/boxes/mp4_chunk_offset_atom.h"
#include "mp4demux/boxes/mp4_container_atom.h"
#include "mp4demux/boxes/mp4_sample_description_atom.h"
#include "mp4demux/boxes/mp4_sample_size_atom.h"
#include "mp4demux/boxes/mp4_sample_to_chunk_atom.h"
#include "mp4demux/boxes/mp4_sync_sample_atom.h"
#include "mp4demux/boxes/mp4_time_to_sample_atom.h"

namespace mp4demux {

// What GetSampleInformation tells about one sample.
struct MP4SampleInformation {
  uint64_t offset = 0;      // file offset (chunk-relative with noChunkOffset)
  uint64_t syncOffset = 0;  // offset of the governing sync sample; 0 without sync samples
  uint32_t size = 0;
  double duration = 0;  // media time-scale units
};

class CMP4SampleTableAtom : public CMP4ContainerAtom {
 public:
  CMP4SampleTableAtom() : CMP4ContainerAtom(FourCC("stbl")) {}
  explicit CMP4SampleTableAtom(const CMP4BaseAtom& header) : CMP4ContainerAtom(header) {}
  HRESULT CreateChild(uint32_t type) override;

  // Sample n (from 1). E_FAIL without 'stsc' or 'stsz', and for a sample
  // or chunk the tables do not hold.
  HRESULT GetSampleInformation(uint64_t n, MP4SampleInformation* info, bool noChunkOffset = false);
  // The sample after the one asked last by this call (the first call asks
  // for sample 1).
  HRESULT GetNextSampleInformation(MP4SampleInformation* info, bool noChunkOffset = false);
  // Duration of sample n in media units; 0 without 'stts' or past its runs.
  uint32_t GetSampleDuration(uint64_t n);

  CMP4SampleDescriptionAtom* GetSampleDescriptionAtom() const { return stsd_; }
  CMP4TimeToSampleAtom* GetTimeToSample() const { return stts_; }
  CMP4CompositionTimeToSampleAtom* GetCompositionTimeToSample() const { return ctts_; }
  CMP4SampleSizeAtom* GetSampleSizes() const { return stsz_; }
  CMP4SampleToChunkAtom* GetSampleToChunk() const { return stsc_; }
  CMP4ChunkOffsetAtom* GetChunkOffsets() const { return stco_; }
  CMP4SyncSampleAtom* GetSyncSamples() const { return stss_; }

 protected:
  void ListNewChildren() override;

 private:
  uint64_t sampleCounter_ = 0;
  uint64_t lastSyncOffset_ = 0;
  CMP4SampleDescriptionAtom* stsd_ = nullptr;
  CMP4TimeToSampleAtom* stts_ = nullptr;
  CMP4SampleSizeAtom* stsz_ = nullptr;
  CMP4SampleToChunkAtom* stsc_ = nullptr;
  CMP4ChunkOffsetAtom* stco_ = nullptr;
  CMP4CompositionTimeToSampleAtom* ctts_ = nullptr;
  CMP4SyncSampleAtom* stss_ = nullptr;
};

}  // namespace mp4demux
