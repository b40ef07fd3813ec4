#pragma once
// What Dunmarrow registers: its one class with the filter data graph
// building reads (merit, pins and their media types), and a
// "Filter\{clsid}" key of its own beside it.

#include <span>

#include "platform/dshow/registration.h"

namespace mp4demux {

constexpr DWORD kSplitterMerit = 0x00800101;

std::span<const CFactoryTemplate> SplitterTemplates();
const AMOVIESETUP_FILTER& SplitterSetup();
// Registers (TRUE) or unregisters (FALSE) the class, its filter data and
// its key. Registering: E_FAIL when the class cannot be registered.
// Unregistering: the base result; the key goes only when that succeeds.
HRESULT RegisterSplitter(BOOL doRegister);

}  // namespace mp4demux
