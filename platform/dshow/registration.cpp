/*
 * Serves a module's table of class templates as COM entry points. A class lookup finds the table
 * row and wraps it in a factory, which calls the row's creation function on demand. Registration
 * walks the same kind of table, writing or removing each row's registry keys and its filter data,
 * which is first copied into records of its own. Factories refer to their rows in place, so the
 * table must outlive them. The last function adds the program's built-in classes.
 */
#include "platform/dshow/registration.h"

#include "platform/com/builtin_classes.h"
#include "platform/com/server.h"
#include "platform/dshow/clock.h"
#include "platform/dshow/filesource.h"
#include "platform/dshow/filterregistry.h"
#include "platform/dshow/graph/filtergraph.h"
#include "platform/registry/registry.h"
#include "platform/text/utf.h"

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
      // A null object without an error code still has to fail, so it is reported as E_OUTOFMEMORY.
      if (!obj) return FAILED(hr) ? hr : E_OUTOFMEMORY;
      // This reference keeps the object alive during the query. Releasing it leaves the caller's
      // reference from a successful query, or lets the object go if creation or the query failed.
      obj->NonDelegatingAddRef();
      if (SUCCEEDED(hr)) hr = obj->NonDelegatingQueryInterface(riid, ppv);
      obj->NonDelegatingRelease();
      return hr;
    });
  }

  HRESULT LockServer(BOOL lock) override {
    // DllCanUnloadNowHelper reads the same count, so a held lock keeps its answer at S_FALSE.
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
    // A row without a creation function does not end the search, so a later row with the same
    // class id can still serve it.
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

namespace {

// Null strings become empty and null ids become GUID_NULL. The id comes from the setup data, while
// UnregisterTemplate removes by the template's m_ClsID, so both must name the same class.
RegisteredFilter FilterDataOf(const AMOVIESETUP_FILTER& setup) {
  RegisteredFilter filter;
  filter.clsid = setup.clsID ? *setup.clsID : GUID_NULL;
  filter.name = setup.strName ? Utf16ToUtf8(setup.strName) : std::string();
  filter.merit = setup.dwMerit;
  for (UINT i = 0; setup.lpPin && i < setup.nPins; ++i) {
    const AMOVIESETUP_PIN& p = setup.lpPin[i];
    RegisteredPin pin;
    pin.name = p.strName ? Utf16ToUtf8(p.strName) : std::string();
    auto flag = [](BOOL on, DWORD bit) { return on ? bit : DWORD(0); };
    // A nonzero BOOL sets its bit: bOutput and bMany TRUE with the rest FALSE give
    // REG_PINFLAG_B_OUTPUT | REG_PINFLAG_B_MANY.
    pin.flags = flag(p.bRendered, REG_PINFLAG_B_RENDERER) | flag(p.bOutput, REG_PINFLAG_B_OUTPUT) |
                flag(p.bZero, REG_PINFLAG_B_ZERO) | flag(p.bMany, REG_PINFLAG_B_MANY);
    for (UINT t = 0; p.lpMediaType && t < p.nMediaTypes; ++t) {
      const AMOVIESETUP_MEDIATYPE& mt = p.lpMediaType[t];
      pin.types.push_back({mt.clsMajorType ? *mt.clsMajorType : GUID_NULL,
                           mt.clsMinorType ? *mt.clsMinorType : GUID_NULL});
    }
    filter.pins.push_back(std::move(pin));
  }
  return filter;
}

HRESULT RegisterTemplate(const CFactoryTemplate& t, const std::string& modulePath) {
  const std::string key = "CLSID\\" + GuidToString(*t.m_ClsID);
  const std::string name = t.m_Name ? Utf16ToUtf8(t.m_Name) : std::string();
  if (RegWriteString(HKEY_CLASSES_ROOT, key, "", name) != ERROR_SUCCESS ||
      RegWriteString(HKEY_CLASSES_ROOT, key + "\\InprocServer32", "", modulePath) != ERROR_SUCCESS ||
      RegWriteString(HKEY_CLASSES_ROOT, key + "\\InprocServer32", "ThreadingModel", "Both") != ERROR_SUCCESS)
    return SELFREG_E_CLASS;
  if (t.m_pAMovieSetup_Filter) return filter_registry::RegisterFilter(FilterDataOf(*t.m_pAMovieSetup_Filter));
  return S_OK;
}

HRESULT UnregisterTemplate(const CFactoryTemplate& t) {
  HRESULT hr = S_OK;
  if (t.m_pAMovieSetup_Filter) hr = filter_registry::UnregisterFilter(*t.m_ClsID);
  LONG rc = RegDeleteTree(HKEY_CLASSES_ROOT, "CLSID\\" + GuidToString(*t.m_ClsID));
  // A key that is already gone counts as removed, and an earlier filter error is kept over this
  // one.
  if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND && SUCCEEDED(hr)) hr = SELFREG_E_CLASS;
  return hr;
}

}  // namespace

HRESULT AMovieDllRegisterServer2(const CFactoryTemplate* templates, int count, BOOL doRegister) {
  if (!templates || count < 0) return E_POINTER;
  return GuardedCall([&]() -> HRESULT {
    // The table lives in the module being registered, so its address names
    // the file.
    const std::string path = ModulePathOf(templates);
    if (doRegister && path.empty()) return SELFREG_E_CLASS;
    HRESULT result = S_OK;
    for (int i = 0; i < count; ++i) {
      const CFactoryTemplate& t = templates[i];
      if (!t.m_ClsID) continue;
      HRESULT hr = doRegister ? RegisterTemplate(t, path) : UnregisterTemplate(t);
      if (FAILED(hr)) {
        // Registering stops at the first failure; unregistering goes on and remembers it. With
        // three rows and a failure in the second, the third is never registered but is still
        // unregistered.
        if (doRegister) return hr;
        if (SUCCEEDED(result)) result = hr;
      }
    }
    return result;
  });
}

namespace {

HRESULT CreateSystemClock(REFIID riid, void** ppv) { return CreateComObject<CSystemClock>(riid, ppv); }

}  // namespace

void RegisterBuiltinClasses() {
  CoRegisterBuiltinClass(CLSID_FilterGraph, &CFilterGraph::CreateInstance);
  CoRegisterBuiltinClass(CLSID_AsyncReader, &CAsyncFileSource::CreateInstance);
  CoRegisterBuiltinClass(CLSID_SystemClock, &CreateSystemClock);
}
