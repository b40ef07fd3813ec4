#pragma once
// IClassFactory and a factory that makes one class of a component.

#include "platform/com/unknown.h"

struct IClassFactory : IUnknown {
  static constexpr IID iid = MakeGuid("{00000001-0000-0000-C000-000000000046}");
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) = 0;
  virtual HRESULT LockServer(BOOL lock) = 0;
};

constexpr IID IID_IClassFactory = IClassFactory::iid;

// Makes a new object and queries it for riid.
using ComCreateFunction = HRESULT (*)(REFIID riid, void** ppv);
// Makes a new object aggregated by `outer` and hands out its inner unknown.
using ComAggregateFunction = HRESULT (*)(IUnknown* outer, REFIID riid, void** ppv);

template <class T>
HRESULT CreateInstanceOf(REFIID riid, void** ppv) {
  return CreateComObject<T>(riid, ppv);
}

class ClassFactory : public ComObject<IClassFactory> {
 public:
  // A class without `aggregate` refuses to be aggregated.
  explicit ClassFactory(ComCreateFunction create, ComAggregateFunction aggregate = nullptr)
      : create_(create), aggregate_(aggregate) {}

  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) {
      // The aggregating object holds the new one by its inner unknown only.
      if (!aggregate_ || riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
      return aggregate_(outer, riid, ppv);
    }
    return create_(riid, ppv);
  }
  HRESULT LockServer(BOOL lock) override {
    if (lock) ModuleLock::Lock();
    else ModuleLock::Unlock();
    return S_OK;
  }

 private:
  ComCreateFunction create_;
  ComAggregateFunction aggregate_;
};
