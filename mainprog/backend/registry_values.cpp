/*
 * Reads registry values into fields that already hold their defaults, writes them back, and ties
 * an open key to a scope.
 */
#include "mainprog/backend/registry_values.h"

#include <cstring>
#include <vector>

void ReadDword(HKEY key, std::string_view name, uint32_t* field) {
  // Read into a local first, so a value of the wrong type or size never reaches the field.
  DWORD type = 0, value = 0, size = sizeof value;
  if (RegQueryValueEx(key, name, &type, reinterpret_cast<BYTE*>(&value), &size) == 0 && type == REG_DWORD &&
      size == sizeof value)
    *field = value;
}

void ReadInt(HKEY key, std::string_view name, int32_t* field) {
  // Starts from the field's own bits, so a failed read writes back the same number: -1 goes out as
  // 0xFFFFFFFF and returns as -1.
  uint32_t value = static_cast<uint32_t>(*field);
  ReadDword(key, name, &value);
  *field = static_cast<int32_t>(value);
}

void ReadString(HKEY key, std::string_view name, std::string* field) {
  DWORD type = 0, size = 0;
  if (RegQueryValueEx(key, name, &type, nullptr, &size) != 0 || (type != REG_SZ && type != REG_EXPAND_SZ)) return;
  // The extra zero byte ends text stored without a terminator; strnlen then cuts at the first
  // zero.
  std::vector<BYTE> text(size + 1, 0);
  if (RegQueryValueEx(key, name, &type, text.data(), &size) != 0) return;
  field->assign(reinterpret_cast<const char*>(text.data()), strnlen(reinterpret_cast<const char*>(text.data()), size));
}

void WriteDword(HKEY key, std::string_view name, uint32_t value) {
  RegSetValueEx(key, name, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

void WriteString(HKEY key, std::string_view name, const std::string& value) {
  // Stores the terminator too: "abc" takes 4 bytes.
  RegSetValueEx(key, name, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), static_cast<DWORD>(value.size() + 1));
}

ScopedKey::ScopedKey(HKEY root, std::string_view path) {
  if (RegCreateKeyEx(root, path, &key_) != 0) key_ = nullptr;
}

ScopedKey::~ScopedKey() {
  if (key_) RegCloseKey(key_);
}
