// A filter module built like the suite's own (hidden visibility, the engine
// linked in statically), for the registration and loading tests.

#include "platform/com/server.h"
#include "platform/dshow/registration.h"
#include "platform/dshow/renderer.h"

namespace {

constexpr CLSID CLSID_TestSink = MakeGuid("{9D8A069A-A9C9-4D70-90D5-AECD942D300E}");

class TestSink : public CBaseRenderer {
 public:
  // The factory template calls this to create the filter; the constructor is private, so outside
  // code has no other way to make one.
  static CUnknown* New(IUnknown* outer, HRESULT* phr) { return new TestSink(outer, phr); }
  // Accepts whatever type is offered, although the registration data below lists only YV12 video.
  HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
  HRESULT DoRenderSample(IMediaSample*) override { return S_OK; }

 private:
  TestSink(IUnknown* outer, HRESULT* phr) : CBaseRenderer(CLSID_TestSink, "TestSink", outer, phr) {}
};

const AMOVIESETUP_MEDIATYPE kTypes[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_YV12}};
// One rendered input pin, neither optional nor allowed in several instances.
const AMOVIESETUP_PIN kPins[] = {{u"In", TRUE, FALSE, FALSE, FALSE, &GUID_NULL, nullptr, 1, kTypes}};
const AMOVIESETUP_FILTER kFilter = {&CLSID_TestSink, u"Test Sink", MERIT_NORMAL, 1, kPins};
// The setup records are linked by address, from template to filter to pin to type, so each must
// have static lifetime.
const CFactoryTemplate kTemplates[] = {{u"Test Sink", &CLSID_TestSink, &TestSink::New, nullptr, &kFilter}};

}  // namespace

extern "C" VELORAN_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  return DllGetClassObjectFromTemplates(kTemplates, clsid, riid, ppv);
}
extern "C" VELORAN_EXPORT HRESULT DllCanUnloadNow() { return DllCanUnloadNowHelper(); }
