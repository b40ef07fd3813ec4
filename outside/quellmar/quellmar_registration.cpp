/*
 * Describes the demultiplexer to DirectShow in constant tables that build on each other: media
 * types go into pins, pins into the filter data, and that into the class template.
 * RegisterQuellmar hands the template to the base-class registration helper.
 */
#include "outside/quellmar/quellmar_registration.h"

#include "outside/common/outside_media_types.h"
#include "outside/quellmar/quellmar_filter.h"

namespace quellmar {
namespace {

// GUID_NULL leaves the subtype open; whether a given file is accepted is settled at connection, by
// the filter's CheckFile.
const AMOVIESETUP_MEDIATYPE kInputTypes[] = {
    {&MEDIATYPE_Stream, &GUID_NULL},
};
const AMOVIESETUP_MEDIATYPE kVideoTypes[] = {
    {&MEDIATYPE_Video, &outside::MEDIASUBTYPE_MPEG1Payload}, {&MEDIATYPE_Video, &outside::MEDIASUBTYPE_MPEG2_VIDEO},
    {&MEDIATYPE_Video, &outside::MEDIASUBTYPE_H264},         {&MEDIATYPE_Video, &outside::MEDIASUBTYPE_MP4V},
    {&MEDIATYPE_Video, &outside::MEDIASUBTYPE_H263},         {&MEDIATYPE_Video, &outside::MEDIASUBTYPE_WVC1},
};
const AMOVIESETUP_MEDIATYPE kAudioTypes[] = {
    {&MEDIATYPE_Audio, &GUID_NULL},
};
// The flags are rendered, output, zero and many: TRUE in the fourth announces that several Video
// or Audio pins may exist.
const AMOVIESETUP_PIN kPins[] = {
    {u"Input", FALSE, FALSE, FALSE, FALSE, &GUID_NULL, nullptr, UINT(std::size(kInputTypes)), kInputTypes},
    {u"Video", FALSE, TRUE, FALSE, TRUE, &GUID_NULL, nullptr, UINT(std::size(kVideoTypes)), kVideoTypes},
    {u"Audio", FALSE, TRUE, FALSE, TRUE, &GUID_NULL, nullptr, UINT(std::size(kAudioTypes)), kAudioTypes},
};
const AMOVIESETUP_FILTER kSetup = {&CLSID_Quellmar, u"Quellmar MPEG Demultiplexer", kQuellmarMerit,
                                   UINT(std::size(kPins)), kPins};
const CFactoryTemplate kTemplates[] = {
    {u"Quellmar MPEG Demultiplexer", &CLSID_Quellmar, &CQuellmarFilter::CreateInstance, nullptr, &kSetup},
};

}  // namespace

std::span<const CFactoryTemplate> QuellmarTemplates() { return kTemplates; }
const AMOVIESETUP_FILTER& QuellmarSetup() { return kSetup; }

// FALSE takes the same entries out again.
HRESULT RegisterQuellmar(BOOL doRegister) {
  return AMovieDllRegisterServer2(kTemplates, int(std::size(kTemplates)), doRegister);
}

}  // namespace quellmar
