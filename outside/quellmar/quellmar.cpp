// Quellmar: the component shared object of the MPEG demultiplexer.

#include "outside/quellmar/quellmar_filter.h"
#include "outside/quellmar/quellmar_registration.h"
#include "platform/com/server.h"

extern "C" VELORAN_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  // The class object is made from the filter's template table, so the classes on offer are set
  // there, not here.
  return DllGetClassObjectFromTemplates(quellmar::QuellmarTemplates(), clsid, riid, ppv);
}
extern "C" VELORAN_EXPORT HRESULT DllCanUnloadNow() { return DllCanUnloadNowHelper(); }
// Registering and unregistering share one function, told apart by the flag.
extern "C" VELORAN_EXPORT HRESULT DllRegisterServer() { return quellmar::RegisterQuellmar(TRUE); }
extern "C" VELORAN_EXPORT HRESULT DllUnregisterServer() { return quellmar::RegisterQuellmar(FALSE); }
