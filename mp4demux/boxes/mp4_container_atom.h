#pragma once
// A box made of child boxes. Reading walks the children up to the box's
// size, creates each known kind through CreateChild and steps over the
// others; a child that cannot be read, or that runs past the container's
// end, fails the container. A new container gets its mandatory children
// through InitNew.

#include <cstdint>
#include <list>
#include <memory>

#include "mp4demux/boxes/mp4_base_atom.h"

namespace mp4demux {

class CMP4ContainerAtom : public CMP4BaseAtom {
 public:
  explicit CMP4ContainerAtom(uint32_t type) : CMP4BaseAtom(type) {}
  explicit CMP4ContainerAtom(const CMP4BaseAtom& header) : CMP4BaseAtom(header) {}

  // Reads the children (the header was read by whoever made the box).
  HRESULT Read(CMP4BaseStream& stream) override;
  HRESULT InitNew() override;

  // Reads the child whose header is current, or makes a new one; E_NOTIMPL
  // for a kind this container does not know.
  virtual HRESULT CreateChild(uint32_t type);
  // The first child of that type, or null.
  CMP4BaseAtom* FindChild(uint32_t type) const;
  void AddChildType(uint32_t type) { newChildTypes_.push_back(type); }
  // Steps over the current child.
  HRESULT ReadUnknownChild();
  HRESULT CreateListedChildren();

  const std::list<std::unique_ptr<CMP4BaseAtom>>& GetChildren() const { return children_; }

 protected:
  // Appends the types of the mandatory children of a new box.
  virtual void ListNewChildren() {}
  uint64_t PayloadSize() override;
  HRESULT WritePayload(CMP4BaseStream& stream) override;

  // The create pattern of every child kind: read from the current header,
  // or new with its own mandatory children. The child joins the list and,
  // when ref is given, becomes the typed reference.
  template <class T>
  HRESULT Create(T** ref = nullptr, T** made = nullptr) {
    std::unique_ptr<T> child;
    if (currentHeader_) {
      child = std::make_unique<T>(*currentHeader_);
      child->SetWriterContext(context_);
      if (FAILED(child->Read(*stream_))) return E_FAIL;
    } else {
      child = std::make_unique<T>();
      child->SetWriterContext(context_);
      if (FAILED(child->InitNew())) return E_FAIL;
    }
    T* raw = child.get();
    children_.push_back(std::move(child));
    if (ref) *ref = raw;
    if (made) *made = raw;
    return S_OK;
  }
  bool IsReading() const { return currentHeader_ != nullptr; }

  CMP4BaseStream* stream_ = nullptr;
  const CMP4BaseAtom* currentHeader_ = nullptr;
  std::list<std::unique_ptr<CMP4BaseAtom>> children_;
  std::list<uint32_t> newChildTypes_;
};

}  // namespace mp4demux
