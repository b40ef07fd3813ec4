#pragma once
// Objects that can be aggregated: an outer object hands out the inner one's
// interfaces as its own, and every AddRef, Release and QueryInterface made
// through them goes to the outer unknown. The inner object's own reference
// count is reached through its non-delegating unknown only.
//
// Plain objects that are never aggregated keep using ComObject.

#include <atomic>
#include <exception>
#include <new>

#include "platform/com/unknown.h"

struct INonDelegatingUnknown {
  virtual HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) = 0;
  virtual ULONG NonDelegatingAddRef() = 0;
  virtual ULONG NonDelegatingRelease() = 0;

 protected:
  ~INonDelegatingUnknown() = default;
};

// Hands `unk` out through `ppv` with one more reference.
inline HRESULT GetInterface(IUnknown* unk, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = unk;
  unk->AddRef();
  return S_OK;
}

class CUnknown : public INonDelegatingUnknown {
 public:
  // `outer` is the aggregating object, or null for an object on its own.
  CUnknown(const char* name, IUnknown* outer);
  CUnknown(const CUnknown&) = delete;
  CUnknown& operator=(const CUnknown&) = delete;
  virtual ~CUnknown();

  // The unknown every delegating call goes to: the outer object, or this
  // object's own non-delegating unknown.
  IUnknown* GetOwner() const { return owner_; }
  // This object's own identity as an IUnknown (what an aggregator keeps).
  IUnknown* NonDelegatingUnknown() { return &inner_; }
  const char* Name() const { return name_; }

  HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
  ULONG NonDelegatingAddRef() override;
  ULONG NonDelegatingRelease() override;

 protected:
  std::atomic<ULONG> m_cRef{0};

 private:
  // The IUnknown face of the non-delegating methods.
  struct Inner final : IUnknown {
    CUnknown* self;
    explicit Inner(CUnknown* s) : self(s) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override { return self->NonDelegatingQueryInterface(riid, ppv); }
    ULONG AddRef() override { return self->NonDelegatingAddRef(); }
    ULONG Release() override { return self->NonDelegatingRelease(); }
  };

  const char* name_;
  Inner inner_{this};
  IUnknown* owner_;
};

// The delegating IUnknown of a class deriving from CUnknown and interfaces.
#define DECLARE_IUNKNOWN                                                                    \
  HRESULT QueryInterface(REFIID riid, void** ppv) override {                                \
    return GetOwner()->QueryInterface(riid, ppv);                                           \
  }                                                                                         \
  ULONG AddRef() override { return GetOwner()->AddRef(); }                                  \
  ULONG Release() override { return GetOwner()->Release(); }

// Runs an interface method body so that no exception leaves it: running out
// of memory becomes E_OUTOFMEMORY, anything else E_UNEXPECTED.
template <class F>
HRESULT GuardedCall(F&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }
}
