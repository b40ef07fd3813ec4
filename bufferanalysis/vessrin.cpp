// Vessrin: the component shared object of the decoder-buffer analyser.

#include <array>

#include "bufferanalysis/hrd_analyzer.h"
#include "bufferanalysis/notifier.h"
#include "platform/com/server.h"

namespace {

// Only the in-process server entries of the analyser's class.
const std::array<ComClassEntry, 1> kClasses{{
    {CLSID_HrdAnalyzer, "Vessrin", &vessrin::CreateHrdAnalyzer, "Both"},
}};

}  // namespace

extern "C" VELORAN_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  return vessrin::HrdAnalyzerGetClassObject(clsid, riid, ppv);
}
extern "C" VELORAN_EXPORT HRESULT DllCanUnloadNow() { return ServerCanUnloadNow(); }
extern "C" VELORAN_EXPORT HRESULT DllRegisterServer() {
  return ServerRegister(kClasses, reinterpret_cast<const void*>(&DllCanUnloadNow));
}
extern "C" VELORAN_EXPORT HRESULT DllUnregisterServer() { return ServerUnregister(kClasses); }

// Where the user's messages go: `callback(context, text, caption)`; null
// restores standard error.
extern "C" VELORAN_EXPORT void VessrinSetNotifier(void (*callback)(void* context, const char* text, const char* caption),
                                                 void* context) {
  if (!callback) {
    vessrin::SetNotifier({});
    return;
  }
  vessrin::SetNotifier([callback, context](const char* text, const char* caption) { callback(context, text, caption); });
}
