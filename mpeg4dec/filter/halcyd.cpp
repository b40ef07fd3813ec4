// Halcyd: the component shared object of the MPEG-4 Part 2 / H.263 decoder.

#include "mpeg4dec/filter/decoder_registration.h"
#include "platform/com/server.h"

// The lookup runs over the table DecoderTemplates returns, so that table decides which classes can
// be created through this module.
extern "C" VELORAN_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  return DllGetClassObjectFromTemplates(mpeg4dec::DecoderTemplates(), clsid, riid, ppv);
}
extern "C" VELORAN_EXPORT HRESULT DllCanUnloadNow() { return DllCanUnloadNowHelper(); }
// Registering and unregistering share RegisterDecoder, told apart by the flag alone.
extern "C" VELORAN_EXPORT HRESULT DllRegisterServer() { return mpeg4dec::RegisterDecoder(TRUE); }
extern "C" VELORAN_EXPORT HRESULT DllUnregisterServer() { return mpeg4dec::RegisterDecoder(FALSE); }
