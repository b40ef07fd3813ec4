/*
 * Describes the H.264 decoder filter to DirectShow in constant tables and hands those tables out.
 * The kind table tells the common decoder which input subtypes, settings and record builder belong
 * to this filter, and CreateCaldrith passes it on when the class factory asks for an instance. The
 * setup tables feed registration, and the template table ties the class id to both.
 */
#include "outside/caldrith/caldrith_filter.h"

#include "outside/caldrith/caldrith_records.h"
#include "outside/common/outside_decoder.h"
#include "outside/common/outside_media_types.h"
#include "platform/dshow/guids.h"

namespace outside {
namespace {

// Annex B from the MPEG demultiplexer; 'AVC1' (NAL lengths) and 'h264'
// from the MP4 demultiplexer.
constexpr GUID kMp4H264 = MakeGuid("{8D2D71CB-243F-45E3-B2D8-5FD7967EC09B}");
constexpr GUID kSubtypes[] = {MEDIASUBTYPE_H264, FourccGuid(MakeFourcc("h264")), FourccGuid(MakeFourcc("AVC1")),
                              FourccGuid(MakeFourcc("avc1")), kMp4H264};
// The address of the record of the picture just delivered.
constexpr GUID kRecordParam = MakeGuid("{63DDB9C2-E601-42BB-BBFA-3376A2E017AF}");
// Settings the comparison program stores on the H.264 decoder.
constexpr GUID kSettings[] = {
    MakeGuid("{9CF1A330-E72B-4A6D-BBE8-199595944546}"),
    MakeGuid("{23E71B01-F642-4A66-8C90-9749A5C094A4}"),
    MakeGuid("{9CF1A333-E72B-4A6D-BBE8-199595944546}"),
    MakeGuid("{8DE7DD1D-F577-4531-ABCD-F15BF5F0CCF7}"),
    MakeGuid("{9CF1A332-E72B-4A6D-BBE8-199595944546}"),
    MakeGuid("{BA6DDF74-5F8A-4BDC-88BB-A2563314BC3E}"),
};
// Lets the common decoder create the record builder through a function pointer, without knowing
// its type.
std::unique_ptr<PictureRecords> MakeRecords() { return std::make_unique<CaldrithRecords>(); }
const DecoderKind kKind = {&CLSID_Caldrith, "Veloran H.264 Video Decoder", true, kSubtypes, &kRecordParam, kSettings,
                           &MakeRecords, true};

// Takes the entries of kSubtypes one by one, so a subtype added there needs a row here as well, or
// it is accepted by the kind table but missing from the registration.
const AMOVIESETUP_MEDIATYPE kInputTypes[] = {
    {&MEDIATYPE_Video, &kSubtypes[0]},
    {&MEDIATYPE_Video, &kSubtypes[1]},
    {&MEDIATYPE_Video, &kSubtypes[2]},
    {&MEDIATYPE_Video, &kSubtypes[3]},
    {&MEDIATYPE_Video, &kSubtypes[4]},
};
const AMOVIESETUP_PIN kPins[] = {
    {u"Input", FALSE, FALSE, FALSE, FALSE, &GUID_NULL, nullptr, UINT(std::size(kInputTypes)), kInputTypes},
    {u"Output", FALSE, TRUE, FALSE, FALSE, &GUID_NULL, nullptr, UINT(std::size(kDecoderOutputSetupTypes)),
     kDecoderOutputSetupTypes},
};
// MERIT_NORMAL lets the filter graph manager consider the filter when it connects pins by itself.
const AMOVIESETUP_FILTER kSetup = {&CLSID_Caldrith, u"Veloran H.264 Video Decoder", MERIT_NORMAL,
                                   UINT(std::size(kPins)), kPins};
const CFactoryTemplate kTemplates[] = {
    {u"Veloran H.264 Video Decoder", &CLSID_Caldrith, &CreateCaldrith, nullptr, &kSetup},
};

}  // namespace

CUnknown* CreateCaldrith(IUnknown* outer, HRESULT* phr) { return COutsideDecoder::Create(kKind, outer, phr); }

std::span<const CFactoryTemplate> CaldrithTemplates() { return kTemplates; }

// Both directions pass the same table; only the flag decides between adding and removing.
HRESULT RegisterCaldrith(BOOL doRegister) {
  return AMovieDllRegisterServer2(kTemplates, int(std::size(kTemplates)), doRegister);
}

}  // namespace outside
