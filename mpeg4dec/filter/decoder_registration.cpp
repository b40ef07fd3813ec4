/*
 * Holds the constant tables that describe the decoder filter and its two property pages to COM and
 * DirectShow, and passes them to the platform's registration call. The tables build on each other
 * through pointers: subtype GUIDs feed the media types, these feed the pins, the pins feed the
 * filter setup, and the setup hangs on the filter's class template.
 */
#include "mpeg4dec/filter/decoder_registration.h"

#include "mpeg4dec/filter/decoder_filter.h"
#include "mpeg4dec/filter/pages/about_page.h"
#include "mpeg4dec/filter/pages/settings_page.h"
#include "mpeg4dec/filter/property_page_objects.h"
#include "platform/dshow/guids.h"

namespace mpeg4dec {
namespace {

// The name graph building and the About page show.
constexpr char16_t kDecoderName[] = u"Corvantis Mpeg-4 Video Decoder";

// Subtype GUIDs are compared exactly and carry the FOURCC's bytes, so "dx50" and "DX50" are two
// different types and each spelling needs its own entry.
constexpr GUID kDx50Lower = FourccGuid(MakeFourcc("dx50"));
constexpr GUID kDx50 = FourccGuid(MakeFourcc("DX50"));
constexpr GUID kDivxLower = FourccGuid(MakeFourcc("divx"));
constexpr GUID kDivx = FourccGuid(MakeFourcc("DIVX"));
constexpr GUID kXvidLower = FourccGuid(MakeFourcc("xvid"));
constexpr GUID kXvid = FourccGuid(MakeFourcc("XVID"));
constexpr GUID kMp4v = FourccGuid(MakeFourcc("MP4V"));
constexpr GUID kMp4vLower = FourccGuid(MakeFourcc("mp4v"));
constexpr GUID kMp4sLower = FourccGuid(MakeFourcc("mp4s"));
constexpr GUID kMp4s = FourccGuid(MakeFourcc("MP4S"));
constexpr GUID kH263 = FourccGuid(MakeFourcc("H263"));
constexpr GUID kH263Lower = FourccGuid(MakeFourcc("h263"));
constexpr GUID kS263Lower = FourccGuid(MakeFourcc("s263"));

const AMOVIESETUP_MEDIATYPE kInputTypes[] = {
    {&MEDIATYPE_Video, &kDx50Lower}, {&MEDIATYPE_Video, &kDx50},      {&MEDIATYPE_Video, &kDivxLower},
    {&MEDIATYPE_Video, &kDivx},      {&MEDIATYPE_Video, &kXvidLower}, {&MEDIATYPE_Video, &kXvid},
    {&MEDIATYPE_Video, &kMp4v},      {&MEDIATYPE_Video, &kMp4vLower}, {&MEDIATYPE_Video, &kMp4sLower},
    {&MEDIATYPE_Video, &kMp4s},      {&MEDIATYPE_Video, &kH263},      {&MEDIATYPE_Video, &kH263Lower},
    {&MEDIATYPE_Video, &kS263Lower},
};
// A null subtype stands for any, so the output is listed as video without naming a pixel format.
const AMOVIESETUP_MEDIATYPE kOutputTypes[] = {{&MEDIATYPE_Video, &GUID_NULL}};
// The second flag marks the output pin: FALSE for In, TRUE for Out.
const AMOVIESETUP_PIN kPins[] = {
    {u"In", FALSE, FALSE, FALSE, FALSE, &GUID_NULL, nullptr, UINT(std::size(kInputTypes)), kInputTypes},
    {u"Out", FALSE, TRUE, FALSE, FALSE, &GUID_NULL, nullptr, UINT(std::size(kOutputTypes)), kOutputTypes},
};
const AMOVIESETUP_FILTER kSetup = {&CLSID_Mpeg4DecoderFilter, kDecoderName, kDecoderMerit, UINT(std::size(kPins)),
                                   kPins};
// Only the filter's entry carries setup data; the pages are plain COM classes, created by their
// CLSID, and take no part in graph building.
const CFactoryTemplate kTemplates[] = {
    {kDecoderName, &CLSID_Mpeg4DecoderFilter, &CMpeg4DecoderFilter::CreateInstance, nullptr, &kSetup},
    {u"Settings", &CSettingsPropertyPage::kClsid, &CreateSettingsPageObject, nullptr, nullptr},
    {u"About", &CAboutPropertyPage::kClsid, &CreateAboutPageObject, nullptr, nullptr},
};

}  // namespace

// The span refers to the static table, so it stays valid as long as the module is loaded.
std::span<const CFactoryTemplate> DecoderTemplates() { return kTemplates; }
const AMOVIESETUP_FILTER& DecoderSetup() { return kSetup; }

HRESULT RegisterDecoder(BOOL doRegister) {
  return AMovieDllRegisterServer2(kTemplates, int(std::size(kTemplates)), doRegister);
}

}  // namespace mpeg4dec
