// Dunmarrow: the component shared object of the MP4 demultiplexer.

#include <string>

#include "mp4demux/filter/mp4_splitter_filter.h"
#include "mp4demux/filter/mp4_splitter_registration.h"
#include "platform/com/server.h"

// C linkage keeps the exported names unmangled, because COM looks these entry points up by name.
extern "C" VELORAN_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  return DllGetClassObjectFromTemplates(mp4demux::SplitterTemplates(), clsid, riid, ppv);
}
extern "C" VELORAN_EXPORT HRESULT DllCanUnloadNow() { return DllCanUnloadNowHelper(); }
// Registering and unregistering share one routine, told apart by the flag, so both work from the
// same place.
extern "C" VELORAN_EXPORT HRESULT DllRegisterServer() { return mp4demux::RegisterSplitter(TRUE); }
extern "C" VELORAN_EXPORT HRESULT DllUnregisterServer() { return mp4demux::RegisterSplitter(FALSE); }
