/*
 * Copies the user's settings between one AppSettings record and the registry, value by value. Load
 * reads over whatever the record holds, so a freshly constructed one supplies the defaults, and
 * afterwards limits the choices that have a fixed range. Save writes in the same order as Load
 * reads. A single table drives the flags in both directions, and the colour schemes store
 * themselves under the same key. Without a key handle both return silently, so the caller gets no
 * sign of it.
 */
#include "mainprog/backend/app_settings.h"

#include <algorithm>
#include <string>

#include "mainprog/backend/registry_values.h"

namespace {

// The chart and overlay flags, in save order (the other values are read and
// written around them).
struct FlagValue {
  // The registry value's name; changing the string leaves values saved earlier unread.
  const char* name;
  // A pointer to member, so the one constant table serves any AppSettings object, for reading as
  // well as writing.
  int32_t AppSettings::*field;
};
const FlagValue kFlagsInSaveOrder[] = {
    {"m_bBRLinesAvgVisible", &AppSettings::m_bBRLinesAvgVisible},
    {"m_bBRLinesMomVisible", &AppSettings::m_bBRLinesMomVisible},
    {"m_bBRLinesCurVisible", &AppSettings::m_bBRLinesCurVisible},
    {"m_bCBTCoeffVisible", &AppSettings::m_bCBTCoeffVisible},
    {"m_bCBMVVisible", &AppSettings::m_bCBMVVisible},
    {"m_bCBIPredVisible", &AppSettings::m_bCBIPredVisible},
    {"m_bDlgInfoVisible", &AppSettings::m_bDlgInfoVisible},
    {"m_bMbSliceBndVisible", &AppSettings::m_bMbSliceBndVisible},
    {"m_bMbPartitionVisible", &AppSettings::m_bMbPartitionVisible},
    {"m_bMbMVectorsVisible", &AppSettings::m_bMbMVectorsVisible},
    {"m_bMbQuantVisible", &AppSettings::m_bMbQuantVisible},
    {"m_bNumbersOnQuantizer", &AppSettings::m_bNumbersOnQuantizer},
    {"m_bMbTypesVisible", &AppSettings::m_bMbTypesVisible},
    {"m_bMbSizeVisible", &AppSettings::m_bMbSizeVisible},
    {"m_bFirstRefIDVisible", &AppSettings::m_bFirstRefIDVisible},
    {"m_bDisplayChBarDelimiter", &AppSettings::m_bDisplayChBarDelimiter},
    {"m_eInterlaceView", &AppSettings::m_eInterlaceView},
};

// The brackets are part of the value's name: RecentName(0) gives "m_strRecentFile[0]".
std::string RecentName(int i) { return "m_strRecentFile[" + std::to_string(i) + "]"; }

// Both ends are inclusive: with last = 4, a stored 7 becomes 4 and a stored -1 becomes 0.
void Clamp(int32_t* field, int32_t last) { *field = std::clamp(*field, 0, last); }

}  // namespace

void AppSettings::Load() {
  ScopedKey key(HKEY_CURRENT_USER, kPeliskSettingsKey);
  if (!key.get()) return;
  HKEY k = key.get();
  ReadInt(k, "m_dlgMainPos.x", &m_dlgMainPos.x);
  ReadInt(k, "m_dlgMainPos.y", &m_dlgMainPos.y);
  ReadInt(k, "m_dlgInfoPos.x", &m_dlgInfoPos.x);
  ReadInt(k, "m_dlgInfoPos.y", &m_dlgInfoPos.y);
  ReadInt(k, "m_dlgInfoSize.cx", &m_dlgInfoSize.cx);
  ReadInt(k, "m_dlgInfoSize.cy", &m_dlgInfoSize.cy);
  ReadInt(k, "m_nDlgInfoPage", &m_nDlgInfoPage);
  ReadInt(k, "m_eScaleMode", &m_eScaleMode);
  ReadInt(k, "m_bRememberScaleMode", &m_bRememberScaleMode);
  ReadInt(k, "m_bUseCustomTmpDir", &m_bUseCustomTmpDir);
  ReadString(k, "m_strCustomTmpDir", &m_strCustomTmpDir);
  ReadInt(k, "m_eNavigationMode", &m_eNavigationMode);
  ReadInt(k, "m_bRememberNavMode", &m_bRememberNavMode);
  // Has to follow both reads: the stored mode counts only if the flag is set, and otherwise
  // navigation starts in mode 0. The corresponding flags for scale and presentation mode are
  // merely loaded here.
  if (m_bRememberNavMode == 0) m_eNavigationMode = 0;
  // The 5 here and in Save must match the size of the m_strRecentFile array.
  for (int i = 0; i < 5; ++i) ReadString(k, RecentName(i), &m_strRecentFile[static_cast<size_t>(i)]);
  ReadInt(k, "m_eFindSelect", &m_eFindSelect);
  ReadInt(k, "m_eVPresentMode", &m_eVPresentMode);
  ReadInt(k, "m_bRememberVPresentMode", &m_bRememberVPresentMode);
  ReadInt(k, "m_eStatDelimeter", &m_eStatDelimeter);
  ReadDword(k, "m_dwStatFlags", &m_dwStatFlags);
  for (const FlagValue& f : kFlagsInSaveOrder) ReadInt(k, f.name, &(this->*f.field));
  ReadDword(k, "m_dwRegister", &m_dwRegister);
  m_chartBarColors.Load(k);
  m_mpeg2Colors.Load(k);
  m_avcColors.Load(k);
  m_mpeg4Colors.Load(k);

  // Values from another version or a hand-edited store index tables and
  // combo boxes: keep them in range.
  Clamp(&m_eScaleMode, 4);
  Clamp(&m_eVPresentMode, 3);
  Clamp(&m_eNavigationMode, 5);
  Clamp(&m_nDlgInfoPage, 3);
  Clamp(&m_eInterlaceView, 1);
  Clamp(&m_eFindSelect, 3);
}

void AppSettings::Save() const {
  ScopedKey key(HKEY_CURRENT_USER, kPeliskSettingsKey);
  if (!key.get()) return;
  HKEY k = key.get();
  // Registry DWORDs are unsigned, so a negative window coordinate goes in as its 32-bit pattern:
  // -8 is written as 0xFFFFFFF8.
  const auto dword = [&](const char* name, int32_t value) { WriteDword(k, name, static_cast<uint32_t>(value)); };
  dword("m_dlgMainPos.x", m_dlgMainPos.x);
  dword("m_dlgMainPos.y", m_dlgMainPos.y);
  dword("m_dlgInfoPos.x", m_dlgInfoPos.x);
  dword("m_dlgInfoPos.y", m_dlgInfoPos.y);
  dword("m_dlgInfoSize.cx", m_dlgInfoSize.cx);
  dword("m_dlgInfoSize.cy", m_dlgInfoSize.cy);
  dword("m_nDlgInfoPage", m_nDlgInfoPage);
  dword("m_eScaleMode", m_eScaleMode);
  dword("m_bRememberScaleMode", m_bRememberScaleMode);
  dword("m_bUseCustomTmpDir", m_bUseCustomTmpDir);
  WriteString(k, "m_strCustomTmpDir", m_strCustomTmpDir);
  // Written even when m_bRememberNavMode is 0; dropping the mode is left to Load.
  dword("m_eNavigationMode", m_eNavigationMode);
  dword("m_bRememberNavMode", m_bRememberNavMode);
  for (int i = 0; i < 5; ++i) WriteString(k, RecentName(i), m_strRecentFile[static_cast<size_t>(i)]);
  dword("m_eFindSelect", m_eFindSelect);
  dword("m_eVPresentMode", m_eVPresentMode);
  dword("m_bRememberVPresentMode", m_bRememberVPresentMode);
  dword("m_eStatDelimeter", m_eStatDelimeter);
  WriteDword(k, "m_dwStatFlags", m_dwStatFlags);
  for (const FlagValue& f : kFlagsInSaveOrder) dword(f.name, this->*f.field);
  WriteDword(k, "m_dwRegister", m_dwRegister);
  m_chartBarColors.Save(k);
  m_mpeg2Colors.Save(k);
  m_avcColors.Save(k);
  m_mpeg4Colors.Save(k);
}
