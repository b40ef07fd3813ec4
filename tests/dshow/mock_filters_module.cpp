// A filter module built like the suite's own (hidden visibility, the engine
// linked in statically, its classes registered by DllRegisterServer), so
// registration, creation by class id and graph building cross a real
// dlopen boundary.

#include <vector>

#include "platform/com/server.h"
#include "platform/dshow/errors.h"
#include "platform/dshow/guids.h"
#include "platform/dshow/registration.h"
#include "tests/dshow/mock_filter.h"
#include "tests/dshow/mock_filters_module.h"
#include "tests/dshow/push_source.h"

namespace dshow_test {
namespace {

// UNITS is one second in 100 ns steps, so a picture lasts 10,000,000 / 25 = 400,000 steps, or 40
// ms.
constexpr REFERENCE_TIME kPictureDuration = UNITS / 25;

CMediaType VideoType(const GUID& subtype) {
  CMediaType mt(MEDIATYPE_Video);
  mt.subtype = subtype;
  return mt;
}

class MockDemux;

// Pulls the whole file through the upstream IAsyncReader when connected.
class PullInputPin : public CBasePin {
 public:
  PullInputPin(MockDemux* demux, CCritSec* lock);
  // Only the major type is compared, so a stream of any subtype passes here; CompleteConnect
  // judges the content itself.
  HRESULT CheckMediaType(const CMediaType* mt) override {
    return mt->majortype == MEDIATYPE_Stream ? S_OK : S_FALSE;
  }
  HRESULT CheckConnect(IPin* pin) override;
  HRESULT CompleteConnect(IPin* pin) override;
  HRESULT BreakConnect() override;
  HRESULT BeginFlush() override { return S_OK; }
  HRESULT EndFlush() override { return S_OK; }

 private:
  MockDemux* demux_;
  // Set by CheckConnect, used by CompleteConnect and dropped by BreakConnect.
  ComPtr<IAsyncReader> reader_;
};

class MockDemux : public PushSource {
 public:
  // Refuses aggregation, reporting it through phr because a null return alone carries no reason.
  // The new object is handed over without an AddRef here, unlike in PushSource::Create.
  static CUnknown* New(IUnknown* outer, HRESULT* phr) {
    if (outer) {
      *phr = CLASS_E_NOAGGREGATION;
      return nullptr;
    }
    return new MockDemux();
  }
  // The output pin appears once the input has a stream, as a splitter's do.
  int GetPinCount() override { return input_.IsConnected() ? 2 : 1; }
  // Must agree with GetPinCount: index 1 yields the inherited output pin only while the input is
  // connected, and any index past it yields null.
  CBasePin* GetPin(int n) override {
    if (n == 0) return &input_;
    return n == 1 && input_.IsConnected() ? Output() : nullptr;
  }

 private:
  // The base is built before input_, so the lock_ it declares already exists when the pin receives
  // its address.
  MockDemux() : PushSource(VideoType(FourccGuid(MakeFourcc("MP4V"))), CLSID_MockDemux, "MockDemux"), input_(this, &lock_) {}
  PullInputPin input_;
};

PullInputPin::PullInputPin(MockDemux* demux, CCritSec* lock)
    : CBasePin("PullInputPin", demux, lock, nullptr, u"Input", PINDIR_INPUT), demux_(demux) {}

// The base's checks run first. A peer without IAsyncReader then fails the connection with the
// QueryInterface error, so CompleteConnect can rely on reader_ without a null test.
HRESULT PullInputPin::CheckConnect(IPin* pin) {
  HRESULT hr = CBasePin::CheckConnect(pin);
  if (FAILED(hr)) return hr;
  return pin->QueryInterface(IID_IAsyncReader, reader_.ReleaseAndGetVoidAddress());
}

// Reads and cuts the whole stream while connecting, because the output pin's DecideBufferSize
// needs to know the largest picture. A stream that can't be used refuses the connection.
HRESULT PullInputPin::CompleteConnect(IPin*) {
  LONGLONG total = 0, available = 0;
  HRESULT hr = reader_->Length(&total, &available);
  if (FAILED(hr)) return hr;
  // An empty file has nothing to cut, and the cap of 64 << 20 = 67,108,864 bytes bounds the
  // allocation and keeps the LONG cast below from truncating.
  if (total <= 0 || total > (64 << 20)) return VFW_E_TYPE_NOT_ACCEPTED;
  std::vector<uint8_t> bytes(static_cast<size_t>(total));
  hr = reader_->SyncRead(0, LONG(total), bytes.data());
  // A success code other than S_OK, such as S_FALSE for a short read, must become a failure, since
  // returning it would let the connection stand.
  if (hr != S_OK) return FAILED(hr) ? hr : VFW_E_TYPE_NOT_ACCEPTED;
  // Only a stream that opens with a start code is MPEG-4 Part 2 video.
  if (bytes.size() < 4 || bytes[0] != 0 || bytes[1] != 0 || bytes[2] != 1) return VFW_E_TYPE_NOT_ACCEPTED;
  demux_->LoadElementaryStream(bytes, EsKind::Mpeg4Part2, kPictureDuration);
  // Not an MPEG-4 Part 2 stream: nothing for the output to carry.
  return demux_->samples.empty() ? VFW_E_TYPE_NOT_ACCEPTED : S_OK;
}

// Undoes CheckConnect and CompleteConnect: releases the upstream reader and empties the list, so
// pictures of an earlier file aren't offered after a later connection.
HRESULT PullInputPin::BreakConnect() {
  reader_ = nullptr;
  demux_->samples.clear();
  return S_OK;
}

CUnknown* NewDecoder(IUnknown* outer, HRESULT* phr) {
  if (outer) {
    *phr = CLASS_E_NOAGGREGATION;
    return nullptr;
  }
  // Takes any video (the registered list steers the choice) and passes
  // each picture on unchanged.
  MockTransform* t = MockTransform::New("decoder", nullptr, CMediaType(MEDIATYPE_Video),
                                       VideoType(MEDIASUBTYPE_YV12), false, CLSID_MockDecoder);
  t->Output()->Script().buffers = {2, 1 << 20, 1, 0};  // room for any picture of the test streams
  return t;
}

const AMOVIESETUP_MEDIATYPE kDemuxIn[] = {{&MEDIATYPE_Stream, &GUID_NULL}};
const AMOVIESETUP_MEDIATYPE kDemuxOut[] = {{&MEDIATYPE_Video, &GUID_NULL}};
const AMOVIESETUP_PIN kDemuxPins[] = {
    {u"Input", FALSE, FALSE, FALSE, FALSE, &GUID_NULL, nullptr, 1, kDemuxIn},
    {u"Output", FALSE, TRUE, FALSE, FALSE, &GUID_NULL, nullptr, 1, kDemuxOut}};
const AMOVIESETUP_FILTER kDemuxSetup = {&CLSID_MockDemux, u"demux", kMockDemuxMerit, 2, kDemuxPins};

constexpr GUID Sub(std::string_view fourcc) { return FourccGuid(MakeFourcc(fourcc)); }
// The setup entries hold pointers to GUIDs, so the values need this array with static storage. A
// FOURCC added to kDecoderInputFourccs also needs an element here, an entry in kDecoderIn and a
// higher count than the 13 in kDecoderPins.
constexpr GUID kDecoderSubtypes[] = {
    Sub(kDecoderInputFourccs[0]), Sub(kDecoderInputFourccs[1]),  Sub(kDecoderInputFourccs[2]),
    Sub(kDecoderInputFourccs[3]), Sub(kDecoderInputFourccs[4]),  Sub(kDecoderInputFourccs[5]),
    Sub(kDecoderInputFourccs[6]), Sub(kDecoderInputFourccs[7]),  Sub(kDecoderInputFourccs[8]),
    Sub(kDecoderInputFourccs[9]), Sub(kDecoderInputFourccs[10]), Sub(kDecoderInputFourccs[11]),
    Sub(kDecoderInputFourccs[12])};
const AMOVIESETUP_MEDIATYPE kDecoderIn[] = {
    {&MEDIATYPE_Video, &kDecoderSubtypes[0]},  {&MEDIATYPE_Video, &kDecoderSubtypes[1]},
    {&MEDIATYPE_Video, &kDecoderSubtypes[2]},  {&MEDIATYPE_Video, &kDecoderSubtypes[3]},
    {&MEDIATYPE_Video, &kDecoderSubtypes[4]},  {&MEDIATYPE_Video, &kDecoderSubtypes[5]},
    {&MEDIATYPE_Video, &kDecoderSubtypes[6]},  {&MEDIATYPE_Video, &kDecoderSubtypes[7]},
    {&MEDIATYPE_Video, &kDecoderSubtypes[8]},  {&MEDIATYPE_Video, &kDecoderSubtypes[9]},
    {&MEDIATYPE_Video, &kDecoderSubtypes[10]}, {&MEDIATYPE_Video, &kDecoderSubtypes[11]},
    {&MEDIATYPE_Video, &kDecoderSubtypes[12]}};
const AMOVIESETUP_MEDIATYPE kDecoderOut[] = {{&MEDIATYPE_Video, &GUID_NULL}};
const AMOVIESETUP_PIN kDecoderPins[] = {
    {u"In", FALSE, FALSE, FALSE, FALSE, &GUID_NULL, nullptr, 13, kDecoderIn},
    {u"Out", FALSE, TRUE, FALSE, FALSE, &GUID_NULL, nullptr, 1, kDecoderOut}};
const AMOVIESETUP_FILTER kDecoderSetup = {&CLSID_MockDecoder, u"decoder", kMockDecoderMerit, 2, kDecoderPins};

// Ties each class id to its creator and registration data; class creation, registration and
// unregistration all work from this one table.
const CFactoryTemplate kTemplates[] = {
    {u"demux", &CLSID_MockDemux, &MockDemux::New, nullptr, &kDemuxSetup},
    {u"decoder", &CLSID_MockDecoder, &NewDecoder, nullptr, &kDecoderSetup},
};

}  // namespace
}  // namespace dshow_test

using dshow_test::kTemplates;

extern "C" VELORAN_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  return DllGetClassObjectFromTemplates(kTemplates, clsid, riid, ppv);
}
extern "C" VELORAN_EXPORT HRESULT DllCanUnloadNow() { return DllCanUnloadNowHelper(); }
extern "C" VELORAN_EXPORT HRESULT DllRegisterServer() {
  return AMovieDllRegisterServer2(kTemplates, int(std::size(kTemplates)), TRUE);
}
extern "C" VELORAN_EXPORT HRESULT DllUnregisterServer() {
  return AMovieDllRegisterServer2(kTemplates, int(std::size(kTemplates)), FALSE);
}
