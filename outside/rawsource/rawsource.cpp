// RawSource: the component shared object of the raw-video source filter.

#include "outside/rawsource/raw_source_filter.h"
#include "platform/com/server.h"

extern "C" VELORAN_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  return DllGetClassObjectFromTemplates(outside::RawVideoSourceTemplates(), clsid, riid, ppv);
}
extern "C" VELORAN_EXPORT HRESULT DllCanUnloadNow() { return DllCanUnloadNowHelper(); }
// Registration and removal go through one function and differ only in the flag, TRUE here and
// FALSE in DllUnregisterServer, so anything added to the registration must be undone by the same
// function.
extern "C" VELORAN_EXPORT HRESULT DllRegisterServer() { return outside::RegisterRawVideoSource(TRUE); }
extern "C" VELORAN_EXPORT HRESULT DllUnregisterServer() { return outside::RegisterRawVideoSource(FALSE); }
