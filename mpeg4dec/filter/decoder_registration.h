#pragma once
// What Halcyd registers: the decoder filter with the filter data graph
// building reads (merit, the input's thirteen compressed types, the
// output's any-video type), then its Settings and About pages.

#include <span>

#include "platform/dshow/registration.h"

namespace mpeg4dec {

constexpr DWORD kDecoderMerit = 0x00800000;

std::span<const CFactoryTemplate> DecoderTemplates();
const AMOVIESETUP_FILTER& DecoderSetup();
// Registers (TRUE) or unregisters (FALSE) the three classes and the
// filter data; the platform's result.
HRESULT RegisterDecoder(BOOL doRegister);

}  // namespace mpeg4dec
