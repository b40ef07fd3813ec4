#pragma once
// An entry of 'dref': 'url ' (a location) or 'urn ' (a name); a
// self-contained entry (flag 1) has no text.

#include <string>

#include "mp4demux/boxes/mp4_base_atom.h"

namespace mp4demux {

class CMP4DEAtom : public CMP4FullAtom {
 public:
  CMP4DEAtom() : CMP4FullAtom(FourCC("url "), 0, 1) {}
  explicit CMP4DEAtom(const CMP4BaseAtom& header) : CMP4FullAtom(header) {}
  HRESULT Read(CMP4BaseStream& stream) override;

  const std::string& GetName() const { return name_; }
  const std::string& GetLocation() const { return location_; }

 protected:
  uint64_t PayloadSize() override { return 4 + raw_.size(); }
  HRESULT WritePayload(CMP4BaseStream& s) override;

 private:
  std::string name_;
  std::string location_;
  std::string raw_;  // the bytes after version and flags, as read
};

}  // namespace mp4demux
