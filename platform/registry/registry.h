#pragma once
// A file-backed registry with the keys, value types and call semantics of the
// Win32 registry functions the suite uses. One file per hive lives in
// $VELORAN_REGISTRY_DIR, else $XDG_CONFIG_HOME/veloran, else ~/.config/veloran.
// Every change is a locked read-modify-write of the hive file, replaced
// atomically, so concurrent writers in several processes lose nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/hresult.h"

struct RegKeyHandle;
using HKEY = RegKeyHandle*;

extern HKEY const HKEY_CLASSES_ROOT;
extern HKEY const HKEY_CURRENT_USER;
extern HKEY const HKEY_LOCAL_MACHINE;

enum : DWORD {
  REG_NONE = 0,
  REG_SZ = 1,
  REG_EXPAND_SZ = 2,
  REG_BINARY = 3,
  REG_DWORD = 4,
  REG_MULTI_SZ = 7,
  REG_QWORD = 11,
};

enum : DWORD { REG_CREATED_NEW_KEY = 1, REG_OPENED_EXISTING_KEY = 2 };

constexpr DWORD ERROR_KEY_DELETED = 1018;

// REG_SZ data is UTF-8 text with its terminating NUL.
LONG RegCreateKeyEx(HKEY key, std::string_view subKey, HKEY* result, DWORD* disposition = nullptr);
LONG RegOpenKeyEx(HKEY key, std::string_view subKey, HKEY* result);
LONG RegCloseKey(HKEY key);
LONG RegSetValueEx(HKEY key, std::string_view name, DWORD type, const BYTE* data, DWORD size);
// With data null, reports the size only; with *size too small, ERROR_MORE_DATA
// and the size needed.
LONG RegQueryValueEx(HKEY key, std::string_view name, DWORD* type, BYTE* data, DWORD* size);
// Values in the order they were first set.
LONG RegEnumValue(HKEY key, DWORD index, std::string* name, DWORD* type, BYTE* data, DWORD* size);
// Direct subkeys in sorted order.
LONG RegEnumKeyEx(HKEY key, DWORD index, std::string* name);
LONG RegDeleteValue(HKEY key, std::string_view name);
// Deletes a key without subkeys (ERROR_ACCESS_DENIED otherwise).
LONG RegDeleteKey(HKEY key, std::string_view subKey);
// Deletes a key and everything below it.
LONG RegDeleteTree(HKEY key, std::string_view subKey);

// Conveniences over the calls above.
std::optional<std::string> RegReadString(HKEY root, std::string_view subKey, std::string_view name);
std::optional<DWORD> RegReadDword(HKEY root, std::string_view subKey, std::string_view name);
std::optional<std::vector<uint8_t>> RegReadBinary(HKEY root, std::string_view subKey, std::string_view name);
LONG RegWriteString(HKEY root, std::string_view subKey, std::string_view name, std::string_view value);
LONG RegWriteDword(HKEY root, std::string_view subKey, std::string_view name, DWORD value);
LONG RegWriteBinary(HKEY root, std::string_view subKey, std::string_view name, const std::vector<uint8_t>& value);

// The folder the hive files live in.
std::string RegistryDirectory();
