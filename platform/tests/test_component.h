#pragma once
// The interface and class ids of the loader tests' component.

#include "platform/com/unknown.h"

struct ITestCounter : IUnknown {
  static constexpr IID iid = MakeGuid("{6A1F0D52-3C4B-4E8A-9D21-7B5E0C9A1F01}");
  virtual int32_t Next() = 0;
};

constexpr CLSID CLSID_TestCounter = MakeGuid("{6A1F0D52-3C4B-4E8A-9D21-7B5E0C9A1F02}");
