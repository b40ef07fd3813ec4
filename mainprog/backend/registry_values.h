#pragma once
// Reading and writing the settings' registry values: DWORDs taken only when
// stored as REG_DWORD, strings as REG_SZ or REG_EXPAND_SZ; anything else, or
// a missing value, leaves the field as it is.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/registry/registry.h"

void ReadDword(HKEY key, std::string_view name, uint32_t* field);
void ReadInt(HKEY key, std::string_view name, int32_t* field);
void ReadString(HKEY key, std::string_view name, std::string* field);
void WriteDword(HKEY key, std::string_view name, uint32_t value);
void WriteString(HKEY key, std::string_view name, const std::string& value);

// A key created when missing and closed at the end of the scope; null when
// it cannot be had.
class ScopedKey {
 public:
  ScopedKey(HKEY root, std::string_view path);
  ~ScopedKey();
  ScopedKey(const ScopedKey&) = delete;
  ScopedKey& operator=(const ScopedKey&) = delete;
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};
