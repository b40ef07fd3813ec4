// Ostrevin: the component shared object of the MPEG-1/2 video decoder.

#include "outside/ostrevin/ostrevin_filter.h"
#include "platform/com/server.h"

// Exports the COM entry points of the component: class objects are looked up in the table
// OstrevinTemplates returns, and registering and unregistering are one call with opposite flags.
extern "C" VELORAN_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  return DllGetClassObjectFromTemplates(outside::OstrevinTemplates(), clsid, riid, ppv);
}
extern "C" VELORAN_EXPORT HRESULT DllCanUnloadNow() { return DllCanUnloadNowHelper(); }
extern "C" VELORAN_EXPORT HRESULT DllRegisterServer() { return outside::RegisterOstrevin(TRUE); }
extern "C" VELORAN_EXPORT HRESULT DllUnregisterServer() { return outside::RegisterOstrevin(FALSE); }
