#pragma once
// Media major types, subtypes, format types, time formats and class ids.
// Values known outside the suite keep their published form; the rest were
// made once for the suite ("minted").

#include <cstdint>
#include <string_view>

#include "platform/com/guid.h"

// A four-character code from its text: "YV12" → 0x32315659.
constexpr uint32_t MakeFourcc(std::string_view text) {
  return text.size() != 4 ? 0
                          : uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 |
                                uint32_t(uint8_t(text[2])) << 16 | uint32_t(uint8_t(text[3])) << 24;
}

// {XXXXXXXX-0000-0010-8000-00AA00389B71}: the subtype (or major type) that
// stands for a four-character code or a wave-format tag.
constexpr GUID FourccGuid(uint32_t fourcc) {
  GUID g = MakeGuid("{00000000-0000-0010-8000-00AA00389B71}");
  g.Data1 = fourcc;
  return g;
}
constexpr GUID WaveTagGuid(uint16_t tag) { return FourccGuid(tag); }

// A subtype made from a four-character code, which it can give back.
struct FOURCCMap : GUID {
  constexpr explicit FOURCCMap(uint32_t fourcc) : GUID(FourccGuid(fourcc)) {}
  constexpr explicit FOURCCMap(const GUID& g) : GUID(g) {}
  constexpr uint32_t GetFOURCC() const { return Data1; }
  constexpr void SetFOURCC(uint32_t fourcc) { Data1 = fourcc; }
  // True when the GUID lies on the four-character-code base.
  constexpr bool IsFourcc() const { return FourccGuid(Data1) == static_cast<const GUID&>(*this); }
};

// Major types.
constexpr GUID MEDIATYPE_Video = FourccGuid(MakeFourcc("vids"));
constexpr GUID MEDIATYPE_Audio = FourccGuid(MakeFourcc("auds"));
constexpr GUID MEDIATYPE_Stream = MakeGuid("{E436EB83-524F-11CE-9F53-0020AF0BA770}");

// Subtypes.
constexpr GUID MEDIASUBTYPE_NULL = GUID_NULL;
constexpr GUID MEDIASUBTYPE_YV12 = FourccGuid(MakeFourcc("YV12"));
constexpr GUID MEDIASUBTYPE_IYUV = FourccGuid(MakeFourcc("IYUV"));
constexpr GUID MEDIASUBTYPE_YUY2 = FourccGuid(MakeFourcc("YUY2"));
constexpr GUID MEDIASUBTYPE_YVYU = FourccGuid(MakeFourcc("YVYU"));
constexpr GUID MEDIASUBTYPE_UYVY = FourccGuid(MakeFourcc("UYVY"));
constexpr GUID MEDIASUBTYPE_RGB32 = MakeGuid("{D54C6013-FCF0-407F-8473-5D0842865538}");   // minted
constexpr GUID MEDIASUBTYPE_RGB24 = MakeGuid("{9A4CA7CF-A659-496F-AFF3-A1B7C1C66E4E}");   // minted
constexpr GUID MEDIASUBTYPE_RGB555 = MakeGuid("{C36A61C2-4819-41FA-B85A-25BFDEFD33B6}");  // minted
constexpr GUID MEDIASUBTYPE_RGB565 = MakeGuid("{DDEC5052-5460-445F-B1AF-795CAA4E5768}");  // minted

// Wave-format tags of the audio subtypes the filters offer.
constexpr GUID MEDIASUBTYPE_WAVE_00FF = WaveTagGuid(0x00FF);
constexpr GUID MEDIASUBTYPE_WAVE_0050 = WaveTagGuid(0x0050);
constexpr GUID MEDIASUBTYPE_WAVE_00FE = WaveTagGuid(0x00FE);
constexpr GUID MEDIASUBTYPE_WAVE_A106 = WaveTagGuid(0xA106);

// Format types. GUID_NULL means "no format".
constexpr GUID FORMAT_None = GUID_NULL;
constexpr GUID FORMAT_VideoInfo = MakeGuid("{05589F80-C356-11CE-BF01-00AA0055595A}");
constexpr GUID FORMAT_VideoInfo2 = MakeGuid("{F72A76A0-EB0A-11D0-ACE4-0000C0CC16BA}");
constexpr GUID FORMAT_MPEG2Video = MakeGuid("{E06D80E3-DB46-11CF-B4D1-00805F6CBBEA}");
constexpr GUID FORMAT_WaveFormatEx = MakeGuid("{05589F81-C356-11CE-BF01-00AA0055595A}");

// Time formats of IMediaSeeking. GUID_NULL also means "none".
constexpr GUID TIME_FORMAT_NONE = GUID_NULL;
constexpr GUID TIME_FORMAT_FRAME = MakeGuid("{7B785570-8C82-11CF-BC0C-00AA00AC74F6}");
constexpr GUID TIME_FORMAT_BYTE = MakeGuid("{7B785571-8C82-11CF-BC0C-00AA00AC74F6}");
constexpr GUID TIME_FORMAT_MEDIA_TIME = MakeGuid("{7B785574-8C82-11CF-BC0C-00AA00AC74F6}");

// Classes of the engine.
constexpr CLSID CLSID_FilterGraph = MakeGuid("{E436EBB3-524F-11CE-9F53-0020AF0BA770}");
constexpr CLSID CLSID_AsyncReader = MakeGuid("{E436EBB5-524F-11CE-9F53-0020AF0BA770}");
constexpr CLSID CLSID_SystemClock = MakeGuid("{16AAB9EB-F139-44E9-9BB3-FD5A5C94AC1F}");  // minted
