#pragma once
// UTF-8 (in-process text) to and from UTF-16 (BSTR and stored UTF-16 fields).
// Ill-formed input never fails: each bad sequence becomes U+FFFD.

#include <string>
#include <string_view>

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);
