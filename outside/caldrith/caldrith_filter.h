#pragma once
// Caldrith: the outside H.264 video decoder.

#include <span>

#include "platform/dshow/registration.h"

namespace outside {

constexpr CLSID CLSID_Caldrith = MakeGuid("{96B9D0ED-8D13-4171-A983-B84D88D627BE}");

CUnknown* CreateCaldrith(IUnknown* outer, HRESULT* phr);
std::span<const CFactoryTemplate> CaldrithTemplates();
HRESULT RegisterCaldrith(BOOL doRegister);

}  // namespace outside
