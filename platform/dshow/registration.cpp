#include "platform/dshow/registration.h"

namespace {

class TemplateFactory : public ComObject<IClassFactory> {
 public:
  explicit TemplateFactory(const CFactoryTemplate& t) : template_(t) {}

  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // An aggregated object hands its outer object only its own unknown.
    if (outer && riid != IID_IUnknown) return E_NOINTERFACE;
    return GuardedCall([&]() -> HRESULT {
      HRESULT hr = S_OK;
      CUnknown* obj = template_.m_lpfnNew(outer, &hr);
      if (!obj) return FAILED(hr) ? hr : E_OUTOFMEMORY;
      obj->NonDelegatingAddRef();
      if (SUCCEEDED(hr)) hr = obj->NonDelegatingQueryInterface(riid, ppv);
      obj->NonDelegatingRelease();
      return hr;
    });
  }

  HRESULT LockServer(BOOL lock) override {
    if (lock) ModuleLock::Lock();
    else ModuleLock::Unlock();
    return S_OK;
  }

 private:
  const CFactoryTemplate& template_;
};

}  // namespace

HRESULT DllGetClassObjectFromTemplates(std::span<const CFactoryTemplate> templates, REFCLSID clsid, REFIID riid,
                                       void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (riid != IID_IUnknown && riid != IID_IClassFactory) return E_NOINTERFACE;
  for (const CFactoryTemplate& t : templates) {
    if (!t.IsClassID(clsid) || !t.m_lpfnNew) continue;
    return GuardedCall([&]() -> HRESULT {
      auto* factory = new TemplateFactory(t);
      *ppv = static_cast<IClassFactory*>(factory);
      return S_OK;
    });
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT DllCanUnloadNowHelper() { return ModuleLock::Count() == 0 ? S_OK : S_FALSE; }
