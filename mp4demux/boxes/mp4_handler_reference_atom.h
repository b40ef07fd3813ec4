#pragma once
// 'hdlr': the handler type that says what a track's media is ('vide',
// 'soun', 'odsm', 'sdsm', ...) and its name.

#include <vector>

#include "mp4demux/boxes/mp4_base_atom.h"

namespace mp4demux {

class CMP4HandlerReferenceAtom : public CMP4FullAtom {
 public:
  CMP4HandlerReferenceAtom() : CMP4FullAtom(FourCC("hdlr")) {}
  explicit CMP4HandlerReferenceAtom(const CMP4BaseAtom& header) : CMP4FullAtom(header) {}
  // A box without a byte for the name fails.
  HRESULT Read(CMP4BaseStream& stream) override;

  uint32_t GetHandlerType() const { return handlerType_; }
  void SetHandlerType(uint32_t type) { handlerType_ = type; }
  // The name bytes as stored, the last one forced to NUL so it ends as text.
  const std::vector<uint8_t>& GetName() const { return name_; }

 protected:
  uint64_t PayloadSize() override { return 4 + 20 + name_.size(); }
  HRESULT WritePayload(CMP4BaseStream& s) override;

 private:
  uint32_t preDefined_ = 0;
  uint32_t handlerType_ = 0;
  uint8_t reserved_[12] = {};
  std::vector<uint8_t> name_;
};

}  // namespace mp4demux
