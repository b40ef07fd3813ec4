#pragma once
// 'stss': the numbers of the sync samples, in rising order.

#include <vector>

#include "mp4demux/boxes/mp4_base_atom.h"

namespace mp4demux {

class CMP4SyncSampleAtom : public CMP4FullAtom {
 public:
  CMP4SyncSampleAtom() : CMP4FullAtom(FourCC("stss")) {}
  explicit CMP4SyncSampleAtom(const CMP4BaseAtom& header) : CMP4FullAtom(header) {}
  HRESULT Read(CMP4BaseStream& stream) override;

  // The sync sample that governs n: the largest not above n, or the first
  // one for n below it. E_FAIL for an empty table. Rising n costs one step.
  HRESULT GetSyncSample(uint64_t n, uint64_t* sync);
  // Whether n is listed; the cursor makes rising n cost one step.
  bool IsListed(uint64_t n);
  const std::vector<uint32_t>& GetEntries() const { return numbers_; }
  void AddSample(uint32_t n) { numbers_.push_back(n); }

 protected:
  uint64_t PayloadSize() override { return 8 + 4 * numbers_.size(); }
  HRESULT WritePayload(CMP4BaseStream& s) override;

 private:
  std::vector<uint32_t> numbers_;
  size_t cursor_ = 0;
  size_t listedCursor_ = 0;
};

}  // namespace mp4demux
