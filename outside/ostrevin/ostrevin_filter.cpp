#include "outside/ostrevin/ostrevin_filter.h"

#include "outside/common/outside_decoder.h"
#include "outside/ostrevin/ostrevin_records.h"
#include "outside/common/outside_media_types.h"
#include "platform/dshow/guids.h"

namespace outside {
namespace {

constexpr GUID kMpeg1Packet = MakeGuid("{E436EB80-524F-11CE-9F53-0020AF0BA770}");
// The MPEG demultiplexer's types, and the compression codes an AVI file
// names MPEG-1 and MPEG-2 video by (one picture per chunk, in decoding order).
constexpr GUID kSubtypes[] = {MEDIASUBTYPE_MPEG2_VIDEO,         MEDIASUBTYPE_MPEG1Payload,
                              kMpeg1Packet,                     FourccGuid(MakeFourcc("mpg2")),
                              FourccGuid(MakeFourcc("MPG2")),   FourccGuid(MakeFourcc("mp2v")),
                              FourccGuid(MakeFourcc("mpg1")),   FourccGuid(MakeFourcc("MPEG")),
                              FourccGuid(MakeFourcc("MMES")),   FourccGuid(MakeFourcc("DVR "))};
// The address of the record of the picture just delivered.
constexpr GUID kRecordParam = MakeGuid("{81A015E4-A01F-4745-9355-5731AD89BA5F}");
std::unique_ptr<PictureRecords> MakeRecords() { return std::make_unique<OstrevinRecords>(); }
const DecoderKind kKind = {&CLSID_Ostrevin, "Veloran MPEG-2 Video Decoder", false, kSubtypes, &kRecordParam, {},
                           &MakeRecords, false};

const AMOVIESETUP_MEDIATYPE kInputTypes[] = {
    {&MEDIATYPE_Video, &kSubtypes[0]}, {&MEDIATYPE_Video, &kSubtypes[1]}, {&MEDIATYPE_Video, &kSubtypes[2]},
    {&MEDIATYPE_Video, &kSubtypes[3]}, {&MEDIATYPE_Video, &kSubtypes[4]}, {&MEDIATYPE_Video, &kSubtypes[5]},
    {&MEDIATYPE_Video, &kSubtypes[6]}, {&MEDIATYPE_Video, &kSubtypes[7]}, {&MEDIATYPE_Video, &kSubtypes[8]},
    {&MEDIATYPE_Video, &kSubtypes[9]},
};
static_assert(std::size(kInputTypes) == std::size(kSubtypes));
const AMOVIESETUP_PIN kPins[] = {
    {u"Input", FALSE, FALSE, FALSE, FALSE, &GUID_NULL, nullptr, UINT(std::size(kInputTypes)), kInputTypes},
    {u"Output", FALSE, TRUE, FALSE, FALSE, &GUID_NULL, nullptr, UINT(std::size(kDecoderOutputSetupTypes)),
     kDecoderOutputSetupTypes},
};
const AMOVIESETUP_FILTER kSetup = {&CLSID_Ostrevin, u"Veloran MPEG-2 Video Decoder", MERIT_NORMAL,
                                   UINT(std::size(kPins)), kPins};
const CFactoryTemplate kTemplates[] = {
    {u"Veloran MPEG-2 Video Decoder", &CLSID_Ostrevin, &CreateOstrevin, nullptr, &kSetup},
};

}  // namespace

CUnknown* CreateOstrevin(IUnknown* outer, HRESULT* phr) { return COutsideDecoder::Create(kKind, outer, phr); }

std::span<const CFactoryTemplate> OstrevinTemplates() { return kTemplates; }

HRESULT RegisterOstrevin(BOOL doRegister) {
  return AMovieDllRegisterServer2(kTemplates, int(std::size(kTemplates)), doRegister);
}

}  // namespace outside
