#pragma once
// IUnknown, the root of every component interface, and the reference-counted
// base that implements it.

#include <atomic>
#include <new>

#include "platform/com/guid.h"
#include "platform/com/hresult.h"

// Each interface names its identifier as a static member `iid`.
struct IUnknown {
  static constexpr IID iid = MakeGuid("{00000000-0000-0000-C000-000000000046}");

  virtual HRESULT QueryInterface(REFIID riid, void** ppv) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};

constexpr IID IID_IUnknown = IUnknown::iid;

template <class I>
constexpr const IID& IidOf() {
  return I::iid;
}

// Objects alive and server locks of the module this code is linked into.
// Each component shared object has its own copy (hidden visibility), which
// is what DllCanUnloadNow asks about.
class ModuleLock {
 public:
  static void Lock() { count_.fetch_add(1, std::memory_order_relaxed); }
  static void Unlock() { count_.fetch_sub(1, std::memory_order_acq_rel); }
  static long Count() { return count_.load(std::memory_order_acquire); }

 private:
  static inline std::atomic<long> count_{0};
};

// Implements IUnknown for a class deriving from one or more interfaces:
//   class CThing : public ComObject<IThing, IOther> { ... };
// QueryInterface answers IUnknown and every listed interface (plus their
// bases when `Also` lists them); the object deletes itself at count 0 and
// holds a module lock while it lives.
template <class Primary, class... Others>
class ComObject : public Primary, public Others... {
 public:
  ComObject() { ModuleLock::Lock(); }
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    void* found = nullptr;
    if (riid == IID_IUnknown || riid == IidOf<Primary>()) found = static_cast<Primary*>(this);
    ((found == nullptr && riid == IidOf<Others>() ? void(found = static_cast<Others*>(this)) : void()), ...);
    if (!found) found = QueryExtra(riid);
    if (!found) return E_NOINTERFACE;
    AddRef();
    *ppv = found;
    return S_OK;
  }
  ULONG AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
  ULONG Release() override {
    ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~ComObject() { ModuleLock::Unlock(); }
  // Further interfaces (for example a base interface of a listed one).
  virtual void* QueryExtra(REFIID) { return nullptr; }

 private:
  std::atomic<ULONG> refs_{1};
};

// Creates an object with one reference and queries it for riid.
template <class T, class... Args>
HRESULT CreateComObject(REFIID riid, void** ppv, Args&&... args) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  T* obj = new (std::nothrow) T(std::forward<Args>(args)...);
  if (!obj) return E_OUTOFMEMORY;
  HRESULT hr = obj->QueryInterface(riid, ppv);
  obj->Release();
  return hr;
}
