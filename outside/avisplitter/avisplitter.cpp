// AviSplitter: the component shared object of the AVI splitter.

#include "outside/avisplitter/avi_splitter_filter.h"
#include "outside/avisplitter/avi_splitter_registration.h"
#include "platform/com/server.h"

// With the three exports below, this is how COM reaches the shared object: class lookups go
// through the filter's templates, and registering and unregistering share one helper, told apart
// by TRUE and FALSE.
extern "C" VELORAN_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  return DllGetClassObjectFromTemplates(avisplitter::AviSplitterTemplates(), clsid, riid, ppv);
}
extern "C" VELORAN_EXPORT HRESULT DllCanUnloadNow() { return DllCanUnloadNowHelper(); }
extern "C" VELORAN_EXPORT HRESULT DllRegisterServer() { return avisplitter::RegisterAviSplitter(TRUE); }
extern "C" VELORAN_EXPORT HRESULT DllUnregisterServer() { return avisplitter::RegisterAviSplitter(FALSE); }
