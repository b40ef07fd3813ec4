/*
 * Describes the decoder to DirectShow through constant tables and creates it on request. The list
 * of accepted subtypes feeds both the decoder's own description and the input pin's setup data, so
 * what is registered and what the decoder is told it handles can't drift apart. The setup data
 * hangs off a single factory template, which serves both class creation and registration.
 */
#include "outside/ostrevin/ostrevin_filter.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "outside/common/outside_decoder.h"
#include "outside/ostrevin/ostrevin_records.h"
#include "outside/common/outside_media_types.h"
#include "platform/dshow/guids.h"

namespace outside {
namespace {

constexpr GUID kMpeg1Packet = MakeGuid("{E436EB80-524F-11CE-9F53-0020AF0BA770}");
// The MPEG demultiplexer's types, and the compression codes AVI files name
// MPEG-1 and MPEG-2 video by.
constexpr auto kSubtypes = [] {
  constexpr GUID demultiplexed[] = {MEDIASUBTYPE_MPEG2_VIDEO, MEDIASUBTYPE_MPEG1Payload, kMpeg1Packet};
  std::array<GUID, std::size(demultiplexed) + std::size(kMpeg2AviSubtypes) + std::size(kMpeg1AviSubtypes)> all{};
  // Each copy returns the position after its last element, where the next list starts. The array's
  // size is the sum of the three lists, so they fill it exactly.
  auto at = std::copy(std::begin(demultiplexed), std::end(demultiplexed), all.begin());
  at = std::copy(std::begin(kMpeg2AviSubtypes), std::end(kMpeg2AviSubtypes), at);
  std::copy(std::begin(kMpeg1AviSubtypes), std::end(kMpeg1AviSubtypes), at);
  return all;
}();
// The address of the record of the picture just delivered.
constexpr GUID kRecordParam = MakeGuid("{81A015E4-A01F-4745-9355-5731AD89BA5F}");
std::unique_ptr<PictureRecords> MakeRecords() { return std::make_unique<OstrevinRecords>(); }
const DecoderKind kKind = {&CLSID_Ostrevin, "Veloran MPEG-2 Video Decoder", false, kSubtypes, &kRecordParam, {},
                           &MakeRecords, false};

constexpr auto kInputTypes = [] {
  std::array<AMOVIESETUP_MEDIATYPE, kSubtypes.size()> types{};
  // The entries hold addresses into kSubtypes, not copies, which works because both tables have
  // static storage.
  for (size_t i = 0; i < kSubtypes.size(); ++i) types[i] = {&MEDIATYPE_Video, &kSubtypes[i]};
  return types;
}();
// The second flag of a pin marks it as an output; the other three say it is not rendered, not
// optional and not multiple.
const AMOVIESETUP_PIN kPins[] = {
    {u"Input", FALSE, FALSE, FALSE, FALSE, &GUID_NULL, nullptr, UINT(kInputTypes.size()), kInputTypes.data()},
    {u"Output", FALSE, TRUE, FALSE, FALSE, &GUID_NULL, nullptr, UINT(std::size(kDecoderOutputSetupTypes)),
     kDecoderOutputSetupTypes},
};
// Merit decides how early the filter graph manager tries this filter when it connects pins by
// itself.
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
