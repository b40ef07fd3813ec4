#pragma once
// ComObject for a class that may also be created aggregated: given an outer
// object, every QueryInterface, AddRef and Release made through the class's
// interfaces goes to that outer object, and the object's own identity and
// reference count are reached through InnerUnknown() alone, which is what
// the class factory hands the aggregating object. Created on its own it
// behaves exactly as a ComObject.

#include <atomic>

#include "platform/com/unknown.h"

template <class Primary, class... Others>
class AggregatableComObject : public Primary, public Others... {
 public:
  explicit AggregatableComObject(IUnknown* outer = nullptr) : owner_(outer ? outer : &inner_) {
    ModuleLock::Lock();
  }
  AggregatableComObject(const AggregatableComObject&) = delete;
  AggregatableComObject& operator=(const AggregatableComObject&) = delete;

  HRESULT QueryInterface(REFIID riid, void** ppv) override { return owner_->QueryInterface(riid, ppv); }
  ULONG AddRef() override { return owner_->AddRef(); }
  ULONG Release() override { return owner_->Release(); }

  // The object's own unknown, with the one reference it was made with.
  IUnknown* InnerUnknown() { return &inner_; }

 protected:
  virtual ~AggregatableComObject() { ModuleLock::Unlock(); }
  // Further interfaces (for example a base interface of a listed one).
  virtual void* QueryExtra(REFIID) { return nullptr; }

 private:
  void* Find(REFIID riid) {
    void* found = nullptr;
    if (riid == IidOf<Primary>()) found = static_cast<Primary*>(this);
    ((found == nullptr && riid == IidOf<Others>() ? void(found = static_cast<Others*>(this)) : void()), ...);
    return found ? found : QueryExtra(riid);
  }

  // The non-delegating unknown: the object's identity and its count.
  struct Inner final : IUnknown {
    explicit Inner(AggregatableComObject* self) : self_(self) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
      if (!ppv) return E_POINTER;
      *ppv = nullptr;
      // Aggregated, the object's identity is this unknown; on its own, its
      // first interface, as for a ComObject.
      const bool aggregated = self_->owner_ != this;
      if (riid == IID_IUnknown && aggregated) {
        AddRef();
        *ppv = static_cast<IUnknown*>(this);
        return S_OK;
      }
      void* found = riid == IID_IUnknown ? static_cast<Primary*>(self_) : self_->Find(riid);
      if (!found) return E_NOINTERFACE;
      // Counted where the interface's own AddRef goes: the owner.
      self_->owner_->AddRef();
      *ppv = found;
      return S_OK;
    }
    ULONG AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
    ULONG Release() override {
      const ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
      if (left == 0) delete self_;
      return left;
    }
    AggregatableComObject* self_;
    std::atomic<ULONG> refs_{1};
  };

  Inner inner_{this};
  IUnknown* owner_;
};

// Creates a T aggregated by `outer` (which must ask for IUnknown) and hands
// out its inner unknown; T takes the outer object as its only argument.
template <class T>
HRESULT CreateAggregatedComObject(IUnknown* outer, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!outer || riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
  T* obj = new (std::nothrow) T(outer);
  if (!obj) return E_OUTOFMEMORY;
  *ppv = obj->InnerUnknown();
  return S_OK;
}
