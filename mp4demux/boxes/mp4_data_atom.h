#pragma once
// Boxes whose payload is stepped over, never stored: unknown kinds, free
// space ('free', 'skip') and media data ('mdat').

#include "mp4demux/boxes/mp4_base_atom.h"

namespace mp4demux {

class CMP4AtomWithData : public CMP4BaseAtom {
 public:
  explicit CMP4AtomWithData(const CMP4BaseAtom& header)
      : CMP4BaseAtom(header), dataSize_(header.GetEffectiveSize() - header.GetBytesRead()) {}
  // Skips the payload; E_FAIL when the stream holds less.
  HRESULT Read(CMP4BaseStream& stream) override;
  uint64_t GetDataSize() const { return dataSize_; }

 protected:
  uint64_t dataSize_ = 0;
};

class CMP4UnknownAtom : public CMP4AtomWithData {
 public:
  using CMP4AtomWithData::CMP4AtomWithData;

 protected:
  bool WritesNothing() const override { return true; }
};

class CMP4FreeSpaceAtom : public CMP4AtomWithData {
 public:
  using CMP4AtomWithData::CMP4AtomWithData;

 protected:
  bool WritesNothing() const override { return true; }
};

// Writes its header only; its size still counts the data that follows.
class CMP4MediaDataAtom : public CMP4AtomWithData {
 public:
  using CMP4AtomWithData::CMP4AtomWithData;
  uint64_t CalcSize() override { return GetEffectiveSize(); }

 protected:
  HRESULT WritePayload(CMP4BaseStream&) override { return S_OK; }
  uint64_t WrittenSize() const override { return GetHeaderSize(); }
};

}  // namespace mp4demux
