/*
 * Describes the demultiplexer in constant tables and writes that description to the registry or
 * removes it. The tables chain by pointer: media types hang off the pins, pins off the filter
 * setup, and the setup off the class template, which also carries the create function.
 * RegisterSplitter hands only the template to the base library, so a changed table takes effect at
 * the next registration.
 */
#include "mp4demux/filter/mp4_splitter_registration.h"

#include <string>

#include "mp4demux/filter/mp4_splitter_filter.h"
#include "platform/dshow/guids.h"
#include "platform/registry/registry.h"

namespace mp4demux {
namespace {

constexpr GUID kStreamTypeA = MakeGuid("{93C6E675-EBA1-476C-BFAA-545C7F691CAC}");
constexpr GUID kSubtypeE436EB89 = MakeGuid("{E436EB89-524F-11CE-9F53-0020AF0BA770}");
constexpr GUID kSubtype49952F4C = MakeGuid("{49952F4C-3EDC-4A9B-8906-1DE02A3D4BC2}");
// A FOURCC keeps its letter case inside the GUID, so MP4V and mp4v are different subtypes and each
// spelling needs its own table entry.
constexpr GUID kSubtypeMP4V = FourccGuid(MakeFourcc("MP4V"));
constexpr GUID kSubtypeMp4v = FourccGuid(MakeFourcc("mp4v"));
constexpr GUID kSubtypeH263Lower = FourccGuid(MakeFourcc("h263"));
constexpr GUID kSubtypeH263 = FourccGuid(MakeFourcc("H263"));
constexpr GUID kSubtypeCA9A0EDC = MakeGuid("{CA9A0EDC-38B0-4FA6-B34A-3019543A0C57}");

const AMOVIESETUP_MEDIATYPE kInputTypes[] = {
    {&GUID_NULL, &GUID_NULL},
    {&MEDIATYPE_Stream, &GUID_NULL},
    {&MEDIATYPE_Stream, &kSubtypeE436EB89},
    {&kStreamTypeA, &GUID_NULL},
    {&MEDIATYPE_Stream, &kSubtype49952F4C},
};
const AMOVIESETUP_MEDIATYPE kVideoTypes[] = {
    {&MEDIATYPE_Video, &kSubtypeMP4V},
    {&MEDIATYPE_Video, &kSubtypeMp4v},
    {&MEDIATYPE_Video, &kSubtypeH263Lower},
    {&MEDIATYPE_Video, &kSubtypeH263},
};
const AMOVIESETUP_MEDIATYPE kAudioTypes[] = {
    {&MEDIATYPE_Audio, &MEDIASUBTYPE_WAVE_00FF},
    {&MEDIATYPE_Audio, &MEDIASUBTYPE_WAVE_A106},
    {&MEDIATYPE_Audio, &kSubtypeCA9A0EDC},
    {&MEDIATYPE_Audio, &MEDIASUBTYPE_WAVE_00FE},
};
// The flags are, in order: rendered, output, zero instances, many instances. Outputs set the last
// because each accepted track gets its own pin.
const AMOVIESETUP_PIN kPins[] = {
    {u"Input", FALSE, FALSE, FALSE, FALSE, &GUID_NULL, nullptr, UINT(std::size(kInputTypes)), kInputTypes},
    {u"Video Output", FALSE, TRUE, FALSE, TRUE, &GUID_NULL, nullptr, UINT(std::size(kVideoTypes)), kVideoTypes},
    {u"Audio Output", FALSE, TRUE, FALSE, TRUE, &GUID_NULL, nullptr, UINT(std::size(kAudioTypes)), kAudioTypes},
};
const AMOVIESETUP_FILTER kSetup = {&CLSID_MP4SplitterFilter, u"Veloran MP4 Demultiplexer", kSplitterMerit,
                                   UINT(std::size(kPins)), kPins};
const CFactoryTemplate kTemplates[] = {
    {u"Veloran MP4 Demultiplexer", &CLSID_MP4SplitterFilter, &CMP4SplitterFilter::CreateInstance, nullptr, &kSetup},
};

std::string FilterKey() { return "Filter\\" + GuidToString(CLSID_MP4SplitterFilter); }

}  // namespace

std::span<const CFactoryTemplate> SplitterTemplates() { return kTemplates; }
const AMOVIESETUP_FILTER& SplitterSetup() { return kSetup; }

HRESULT RegisterSplitter(BOOL doRegister) {
  if (doRegister) {
    if (FAILED(AMovieDllRegisterServer2(kTemplates, int(std::size(kTemplates)), TRUE))) return E_FAIL;
    HKEY key = nullptr;
    // An existing key is simply opened, so registering again works. Failure here is ignored, as
    // the class is registered by now.
    if (RegCreateKeyEx(HKEY_CLASSES_ROOT, FilterKey(), &key) == 0) RegCloseKey(key);
    return S_OK;
  }
  const HRESULT hr = AMovieDllRegisterServer2(kTemplates, int(std::size(kTemplates)), FALSE);
  // The result is dropped, so a key that is already gone does not fail the unregistration.
  if (SUCCEEDED(hr)) RegDeleteTree(HKEY_CLASSES_ROOT, FilterKey());
  return hr;
}

}  // namespace mp4demux
