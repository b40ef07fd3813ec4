/*
 * Gives the colour schemes their defaults and moves them to and from the registry. Each scheme has
 * one table of names, fields and default colours, which its SetDefaults, Save and Load hand to
 * three shared templates, so a new row takes effect in all three. The constructors call
 * SetDefaults, which is what first gives the COLORREF members a value; a field without a row would
 * stay uninitialised unless set by hand, as m_clrIPredSize is.
 */
#include "mainprog/backend/colour_schemes.h"

#include <string>

#include "mainprog/backend/registry_values.h"

namespace {

// One colour of a scheme: its field, its default (0x00BBGGRR) and the name
// its registry value carries after the scheme's prefix.
template <class Scheme>
struct ColourField {
  const char* name;
  // Typed by the scheme, so a row naming another scheme's field does not compile.
  COLORREF Scheme::*member;
  COLORREF defaultValue;
};

// Taking the table as an array reference lets N be deduced, so the loop covers each row without a
// separate count.
template <class Scheme, size_t N>
void Defaults(Scheme& scheme, const ColourField<Scheme> (&fields)[N]) {
  for (const auto& f : fields) scheme.*f.member = f.defaultValue;
}

template <class Scheme, size_t N>
void SaveAll(const Scheme& scheme, HKEY key, const char* prefix, const ColourField<Scheme> (&fields)[N]) {
  // The prefix keeps schemes apart under their common key: m_clrIntraBlk exists in three of them
  // and is stored as "MPEG2::m_clrIntraBlk", "AVC::m_clrIntraBlk" and "Mpeg4::m_clrIntraBlk".
  for (const auto& f : fields) WriteDword(key, std::string(prefix) + "::" + f.name, scheme.*f.member);
}

template <class Scheme, size_t N>
void LoadAll(Scheme& scheme, HKEY key, const char* prefix, const ColourField<Scheme> (&fields)[N]) {
  for (const auto& f : fields) ReadDword(key, std::string(prefix) + "::" + f.name, &(scheme.*f.member));
}

using C = ChartBarColors;
// Blue is the high byte and red the low one: 0x0000FF is pure red, and 0xFF3200 is blue 255, green
// 50, red 0. m_clrIPredSize has no row, which keeps it out of the registry.
const ColourField<C> kChartBar[] = {
    {"m_clrIFrame", &C::m_clrIFrame, 0x0000FF},     {"m_clrPFrame", &C::m_clrPFrame, 0xFF3200},
    {"m_clrBFrame", &C::m_clrBFrame, 0x00C800},     {"m_clrBkGround", &C::m_clrBkGround, 0xC0FBFE},
    {"m_clrMVSize", &C::m_clrMVSize, 0xB56AFF},     {"m_clrTCoeffSize", &C::m_clrTCoeffSize, 0xCA4F9C},
    {"m_clrBRAvg", &C::m_clrBRAvg, 0x0080FF},       {"m_clrBRMom", &C::m_clrBRMom, 0x0000FF},
    {"m_clrBRCur", &C::m_clrBRCur, 0x00FF00},
};
constexpr COLORREF kIPredSize = 0x00006F;

using M2 = Mpeg2Colors;
// Block and vector colours are separate choices: by default forward blocks are blue, but forward
// frame vectors are red.
const ColourField<M2> kMpeg2[] = {
    {"m_clrIntraBlk", &M2::m_clrIntraBlk, 0x0000FF},       {"m_clrForwardBlk", &M2::m_clrForwardBlk, 0xFF0000},
    {"m_clrBackwardBlk", &M2::m_clrBackwardBlk, 0x00FF00}, {"m_clrInterSkip", &M2::m_clrInterSkip, 0x00FFFF},
    {"m_clrFrwFrame", &M2::m_clrFrwFrame, 0x0000FF},       {"m_clrBkwFrame", &M2::m_clrBkwFrame, 0xFF0000},
    {"m_clrFrwTopField", &M2::m_clrFrwTopField, 0x000000}, {"m_clrBkwTopField", &M2::m_clrBkwTopField, 0x800000},
    {"m_clrFrwBotField", &M2::m_clrFrwBotField, 0x000080}, {"m_clrBkwBotField", &M2::m_clrBkwBotField, 0x008000},
    {"m_clrDMVTopField", &M2::m_clrDMVTopField, 0x008080}, {"m_clrDMVBotField", &M2::m_clrDMVBotField, 0x808000},
};

using A = AvcColors;
const ColourField<A> kAvc[] = {
    {"m_clrIntraBlk", &A::m_clrIntraBlk, 0x0000FF},         {"m_clrIntra8x8Blk", &A::m_clrIntra8x8Blk, 0x4080FF},
    {"m_clrInterBlk", &A::m_clrInterBlk, 0xFF0000},         {"m_clrDirectBlk", &A::m_clrDirectBlk, 0x00FF00},
    {"m_clrInterSkipBlk", &A::m_clrInterSkipBlk, 0x00FFFF}, {"m_clrMVL0", &A::m_clrMVL0, 0x0000FF},
    {"m_clrMVL1", &A::m_clrMVL1, 0x00FF00},
};

using M4 = Mpeg4Colors;
const ColourField<M4> kMpeg4[] = {
    {"m_clrIntraBlk", &M4::m_clrIntraBlk, 0x0000FF},
    {"m_clrInterForwardBlk", &M4::m_clrInterForwardBlk, 0xFF0000},
    {"m_clrInterBackwardBlk", &M4::m_clrInterBackwardBlk, 0x00FF00},
    {"m_clrDirectBlk", &M4::m_clrDirectBlk, 0x0080FF},
    {"m_clrInterSkipBlk", &M4::m_clrInterSkipBlk, 0x40FFFF},
    {"m_clrMVForward", &M4::m_clrMVForward, 0x0000FF},
    {"m_clrMVBackward", &M4::m_clrMVBackward, 0x00FF00},
};

}  // namespace

void ChartBarColors::SetDefaults() {
  Defaults(*this, kChartBar);
  m_clrIPredSize = kIPredSize;
}
void ChartBarColors::Save(HKEY key) const { SaveAll(*this, key, "ChartBar", kChartBar); }
void ChartBarColors::Load(HKEY key) {
  LoadAll(*this, key, "ChartBar", kChartBar);
  // Set again after loading, so the fixed colour holds whatever the field contained before.
  m_clrIPredSize = kIPredSize;
}

void Mpeg2Colors::SetDefaults() { Defaults(*this, kMpeg2); }
void Mpeg2Colors::Save(HKEY key) const { SaveAll(*this, key, "MPEG2", kMpeg2); }
void Mpeg2Colors::Load(HKEY key) { LoadAll(*this, key, "MPEG2", kMpeg2); }

void AvcColors::SetDefaults() { Defaults(*this, kAvc); }
void AvcColors::Save(HKEY key) const { SaveAll(*this, key, "AVC", kAvc); }
void AvcColors::Load(HKEY key) { LoadAll(*this, key, "AVC", kAvc); }

void Mpeg4Colors::SetDefaults() { Defaults(*this, kMpeg4); }
// Save and Load must pass the same prefix, or Load would look for names that Save did not write.
void Mpeg4Colors::Save(HKEY key) const { SaveAll(*this, key, "Mpeg4", kMpeg4); }
void Mpeg4Colors::Load(HKEY key) { LoadAll(*this, key, "Mpeg4", kMpeg4); }
