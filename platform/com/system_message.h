#pragma once
// The system's own message for a result code, as the system message table
// gives it (without the trailing line break): the generic COM codes and the
// wrapped Win32 errors. Empty for a code the system has no message for
// (component-specific codes such as the media graph's VFW_ ones).

#include <string>

#include "platform/com/hresult.h"

std::string SystemMessageText(HRESULT hr);
