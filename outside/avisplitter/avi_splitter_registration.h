#pragma once
// What the AVI splitter registers: its class, which the main program
// creates by identifier, with the filter data graph building reads.

#include <span>

#include "platform/dshow/registration.h"

namespace avisplitter {

constexpr DWORD kAviSplitterMerit = 0x00600000;  // MERIT_NORMAL

std::span<const CFactoryTemplate> AviSplitterTemplates();
const AMOVIESETUP_FILTER& AviSplitterSetup();
HRESULT RegisterAviSplitter(BOOL doRegister);

}  // namespace avisplitter
