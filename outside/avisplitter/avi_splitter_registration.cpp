/*
 * Constant tables describe the filter to DirectShow, linked by pointer from media types through
 * pins and filter to one class template, so each must be defined before the table that refers to
 * it.
 */
#include "outside/avisplitter/avi_splitter_registration.h"

#include "outside/avisplitter/avi_splitter_filter.h"

namespace avisplitter {
namespace {

const AMOVIESETUP_MEDIATYPE kInputTypes[] = {
    {&MEDIATYPE_Stream, &MEDIASUBTYPE_Avi},
};
// GUID_NULL as subtype matches any codec, since the codec depends on the file opened.
const AMOVIESETUP_MEDIATYPE kVideoTypes[] = {
    {&MEDIATYPE_Video, &GUID_NULL},
};
const AMOVIESETUP_MEDIATYPE kAudioTypes[] = {
    {&MEDIATYPE_Audio, &GUID_NULL},
};
// The flags are, in order, rendered, output, zero and many: both output entries may stand for
// several pins, as a file can hold several streams of a kind.
const AMOVIESETUP_PIN kPins[] = {
    {u"input pin", FALSE, FALSE, FALSE, FALSE, &GUID_NULL, nullptr, UINT(std::size(kInputTypes)), kInputTypes},
    {u"Video", FALSE, TRUE, FALSE, TRUE, &GUID_NULL, nullptr, UINT(std::size(kVideoTypes)), kVideoTypes},
    {u"Audio", FALSE, TRUE, FALSE, TRUE, &GUID_NULL, nullptr, UINT(std::size(kAudioTypes)), kAudioTypes},
};
const AMOVIESETUP_FILTER kSetup = {&CLSID_AviSplitter, u"AVI Splitter Filter", kAviSplitterMerit,
                                   UINT(std::size(kPins)), kPins};
const CFactoryTemplate kTemplates[] = {
    {u"AVI Splitter Filter", &CLSID_AviSplitter, &CAviSplitterFilter::CreateInstance, nullptr, &kSetup},
};

}  // namespace

std::span<const CFactoryTemplate> AviSplitterTemplates() { return kTemplates; }
const AMOVIESETUP_FILTER& AviSplitterSetup() { return kSetup; }

HRESULT RegisterAviSplitter(BOOL doRegister) {
  return AMovieDllRegisterServer2(kTemplates, int(std::size(kTemplates)), doRegister);
}

}  // namespace avisplitter
