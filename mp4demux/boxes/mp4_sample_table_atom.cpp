/*
 * Joins the child tables of a track into one answer per sample. The sample number gives a chunk
 * through 'stsc', 'stsz' adds the offset inside that chunk, and the chunk offset box makes it a
 * file position. Sequential calls share a sample counter and the last sync offset.
 */
#include "mp4demux/boxes/mp4_sample_table_atom.h"

namespace mp4demux {

HRESULT CMP4SampleTableAtom::CreateChild(uint32_t type) {
  switch (type) {
    case FourCC("stsd"):
      return Create(&stsd_);
    case FourCC("stts"):
      return Create(&stts_);
    case FourCC("stsz"):
      return Create(&stsz_);
    case FourCC("stsc"):
      return Create(&stsc_);
    case FourCC("stco"):
    // Both offset box types share one slot.
    case FourCC("co64"):
      return Create(&stco_);
    case FourCC("ctts"):
      return Create(&ctts_);
    case FourCC("stss"):
      return Create(&stss_);
    default:
      return E_NOTIMPL;
  }
}

void CMP4SampleTableAtom::ListNewChildren() {
  for (uint32_t type : {FourCC("stsd"), FourCC("stts"), FourCC("stsc"), FourCC("stsz"), FourCC("stco")})
    AddChildType(type);
}

uint32_t CMP4SampleTableAtom::GetSampleDuration(uint64_t n) {
  uint32_t duration = 0;
  if (stts_) stts_->GetSampleDuration(n, &duration);
  return duration;
}

HRESULT CMP4SampleTableAtom::GetSampleInformation(uint64_t n, MP4SampleInformation* info, bool noChunkOffset) {
  *info = MP4SampleInformation();
  if (!stsc_ || !stsz_) return E_FAIL;
  uint64_t chunk = 0;
  uint64_t firstSample = 0;
  uint32_t descriptionIndex = 0;
  if (FAILED(stsc_->GetSampleChunkInfo(n, &chunk, &firstSample, &descriptionIndex))) return E_FAIL;
  uint64_t offset = 0;
  if (FAILED(stsz_->GetSampleOffsetAndSize(n, firstSample, &offset, &info->size))) return E_FAIL;
  // Without a chunk offset box the result stays relative to the chunk, as with noChunkOffset.
  if (!noChunkOffset && stco_) {
    uint64_t chunkOffset = 0;
    if (FAILED(stco_->GetChunkOffset(chunk, &chunkOffset))) return E_FAIL;
    offset += chunkOffset;
  }
  info->offset = offset;
  info->duration = GetSampleDuration(n);
  uint64_t sync = 0;
  if (stss_ && FAILED(stss_->GetSyncSample(n, &sync))) sync = 0;
  // Motion JPEG 2000 pictures are all sync samples.
  if (stsd_) {
    const MP4SampleDescription* d = stsd_->GetSampleDescription(1);
    if (d && (d->format == FourCC("mj2c") || d->format == FourCC("mjp2"))) sync = n;
  }
  if (sync != 0) {
    // The offset is remembered only when the sync sample itself is asked, so ask for it before its
    // dependents and with the same noChunkOffset. If sample 1 is sync at 1000, sample 2 then
    // reports 1000.
    if (sync == n) lastSyncOffset_ = offset;
    info->syncOffset = lastSyncOffset_;
  }
  return S_OK;
}

HRESULT CMP4SampleTableAtom::GetNextSampleInformation(MP4SampleInformation* info, bool noChunkOffset) {
  // The counter moves before the lookup, so a failed call also uses up a number.
  ++sampleCounter_;
  return GetSampleInformation(sampleCounter_, info, noChunkOffset);
}

}  // namespace mp4demux
