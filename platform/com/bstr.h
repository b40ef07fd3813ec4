#pragma once
// BSTR: a length-prefixed, NUL-terminated UTF-16 string. A null BSTR is an
// empty string. A BSTR passed in belongs to the caller; one returned belongs
// to the receiver, who frees it with SysFreeString.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/hresult.h"

using OLECHAR = char16_t;
using BSTR = OLECHAR*;

BSTR SysAllocString(const OLECHAR* text);
BSTR SysAllocStringLen(const OLECHAR* text, uint32_t length);
void SysFreeString(BSTR s);
uint32_t SysStringLen(BSTR s);
uint32_t SysStringByteLen(BSTR s);

// Conversions between BSTR and the UTF-8 text used inside the programs.
BSTR BstrFromUtf8(std::string_view utf8);
std::string BstrToUtf8(BSTR s);
std::u16string_view BstrView(BSTR s);

// Hands a new copy of text (empty, not null, for empty text) to an
// out-parameter: E_POINTER for a null one, E_OUTOFMEMORY when no copy is made.
HRESULT BstrOut(std::u16string_view text, BSTR* out);

// Owns one BSTR.
class Bstr {
 public:
  Bstr() = default;
  explicit Bstr(std::string_view utf8) : s_(BstrFromUtf8(utf8)) {}
  Bstr(const Bstr& o) : s_(o.s_ ? SysAllocStringLen(o.s_, SysStringLen(o.s_)) : nullptr) {}
  Bstr(Bstr&& o) noexcept : s_(o.Detach()) {}
  ~Bstr() { SysFreeString(s_); }
  Bstr& operator=(Bstr o) noexcept {
    std::swap(s_, o.s_);
    return *this;
  }

  BSTR Get() const { return s_; }
  BSTR Detach() {
    BSTR s = s_;
    s_ = nullptr;
    return s;
  }
  void Attach(BSTR s) {
    SysFreeString(s_);
    s_ = s;
  }
  BSTR* Out() {
    Attach(nullptr);
    return &s_;
  }
  uint32_t Length() const { return SysStringLen(s_); }
  std::string Utf8() const { return BstrToUtf8(s_); }

 private:
  BSTR s_ = nullptr;
};
