#pragma once
// 'dref': where the media data lies; FFmpeg and most writers give one
// self-contained 'url ' entry.

#include <list>
#include <memory>

#include "mp4demux/boxes/mp4_data_entry_atom.h"

namespace mp4demux {

class CMP4DataReferenceAtom : public CMP4FullAtom {
 public:
  // One self-contained 'url ' entry.
  CMP4DataReferenceAtom();
  explicit CMP4DataReferenceAtom(const CMP4BaseAtom& header) : CMP4FullAtom(header) {}
  HRESULT Read(CMP4BaseStream& stream) override;

  const std::list<std::unique_ptr<CMP4DEAtom>>& GetEntries() const { return entries_; }

 protected:
  uint64_t PayloadSize() override;
  HRESULT WritePayload(CMP4BaseStream& s) override;

 private:
  std::list<std::unique_ptr<CMP4DEAtom>> entries_;
};

}  // namespace mp4demux
