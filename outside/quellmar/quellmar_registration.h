#pragma once
// What Quellmar registers: its class with the filter data graph building
// reads, at normal merit (below the MP4 demultiplexer, which sees its own
// files first).

#include <span>

#include "platform/dshow/registration.h"

namespace quellmar {

constexpr DWORD kQuellmarMerit = 0x00600000;  // MERIT_NORMAL

std::span<const CFactoryTemplate> QuellmarTemplates();
const AMOVIESETUP_FILTER& QuellmarSetup();
HRESULT RegisterQuellmar(BOOL doRegister);

}  // namespace quellmar
