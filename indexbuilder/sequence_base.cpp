/*
 * Fills the stream descriptor from the stream's identification and writes it ahead of the
 * collected entries. Resetting restarts numbering and timing but keeps the entries; clearing drops
 * the entries but lets numbering and timing run on.
 */
#include "indexbuilder/sequence_base.h"

#include <mutex>

#include "indexbuilder/index_file.h"

CIndexHeader::CIndexHeader(const SPL::StreamID& id) {
  version = kVersion;
  entryGuid = MpegMIX::MIX_ENTRY_IPB;
  typeCode = {'I', 'P', 'B', 0};
  // A transport stream flags its stream id even when that is zero; elsewhere only a nonzero id is
  // flagged.
  flags = id.isTS ? kHasProgram | kHasPid | kHasStreamId : 0;
  if (id.streamId != 0) flags |= kHasStreamId;
  if (id.subStreamId != 0) flags |= kHasSubStreamId;
  programNumber = static_cast<uint16_t>(id.program);
  pid = static_cast<uint16_t>(id.pid);
  streamId = id.streamId;
  subStreamId = id.subStreamId;
  entryCount = 0;
}

CSequenceBase::CSequenceBase(const SPL::StreamID& id) : CStreamState(id), header_(id) {}

void CSequenceBase::ResetState() {
  accessUnits_ = 0;
  numberBase_ = 0;
  time_ = 0;
  stamps_.Reset();
}

void CSequenceBase::ClearEntries() {
  entries_.clear();
  accessUnits_ = 0;
}

HRESULT CSequenceBase::WriteEntries(CIndexFile& file) {
  // Held across both writes, so the descriptor and its records stay together in the file.
  std::lock_guard guard(file.Lock());
  header_.version = MpegMIX::MIX_INDEX_HEADER::kVersion;
  header_.entryCount = static_cast<uint32_t>(entries_.size());
  uint8_t descriptor[MpegMIX::MIX_INDEX_HEADER::kSize];
  MpegMIX::Store(header_, descriptor);
  HRESULT hr = file.Write(descriptor, sizeof descriptor);
  if (FAILED(hr)) return hr;
  return entries_.WriteRecords([&file](const uint8_t* records, size_t size) { return file.Write(records, size); });
}
