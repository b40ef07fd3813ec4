#pragma once
// 'elst': the edit list, one record per segment.

#include <list>

#include "mp4demux/boxes/mp4_base_atom.h"

namespace mp4demux {

struct MP4EditListEntry {
  uint32_t segmentDuration32 = 0;
  int32_t mediaTime32 = 0;
  uint64_t segmentDuration64 = 0;
  int64_t mediaTime64 = 0;
  int16_t mediaRateInteger = 0;
  int16_t mediaRateFraction = 0;
};

class CMP4EditListAtom : public CMP4FullAtom {
 public:
  CMP4EditListAtom() : CMP4FullAtom(FourCC("elst")) {}
  explicit CMP4EditListAtom(const CMP4BaseAtom& header) : CMP4FullAtom(header) {}
  // The entry count is checked against the box before anything is kept.
  HRESULT Read(CMP4BaseStream& stream) override;

  const std::list<MP4EditListEntry>& GetEntries() const { return entries_; }
  void AddEntry(const MP4EditListEntry& entry) { entries_.push_back(entry); }

 protected:
  uint64_t PayloadSize() override { return 8 + entries_.size() * EntryBytes(); }
  HRESULT WritePayload(CMP4BaseStream& s) override;

 private:
  uint32_t EntryBytes() const { return version_ ? 20 : 12; }
  std::list<MP4EditListEntry> entries_;
};

}  // namespace mp4demux
