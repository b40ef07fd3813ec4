// Caldrith: the component shared object of the H.264 video decoder.

#include "outside/caldrith/caldrith_filter.h"
#include "platform/com/server.h"

// Exports the entry points COM expects of an in-process server and forwards each one: class lookup
// goes through the filter's template table, while registering and unregistering share one function
// switched by a flag.
extern "C" VELORAN_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  return DllGetClassObjectFromTemplates(outside::CaldrithTemplates(), clsid, riid, ppv);
}
extern "C" VELORAN_EXPORT HRESULT DllCanUnloadNow() { return DllCanUnloadNowHelper(); }
extern "C" VELORAN_EXPORT HRESULT DllRegisterServer() { return outside::RegisterCaldrith(TRUE); }
extern "C" VELORAN_EXPORT HRESULT DllUnregisterServer() { return outside::RegisterCaldrith(FALSE); }
