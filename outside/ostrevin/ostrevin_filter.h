#pragma once
// Ostrevin: the outside MPEG-1/2 video decoder.

#include <span>

#include "platform/dshow/registration.h"

namespace outside {

constexpr CLSID CLSID_Ostrevin = MakeGuid("{84720426-0CD9-4E65-9005-416BD72C23C2}");

CUnknown* CreateOstrevin(IUnknown* outer, HRESULT* phr);
std::span<const CFactoryTemplate> OstrevinTemplates();
HRESULT RegisterOstrevin(BOOL doRegister);

}  // namespace outside
