#pragma once
// ISupportErrorInfo: tells a caller which of an object's interfaces report
// rich error information.

#include "platform/com/unknown.h"

struct ISupportErrorInfo : IUnknown {
  static constexpr IID iid = MakeGuid("{DF0B3D60-548F-101B-8E65-08002B2BD119}");
  // S_OK for an interface that reports errors this way, S_FALSE otherwise.
  virtual HRESULT InterfaceSupportsErrorInfo(REFIID riid) = 0;
};

constexpr IID IID_ISupportErrorInfo = ISupportErrorInfo::iid;

// Answers S_OK for the object's own interfaces and S_FALSE for any other.
template <class... Own>
struct SupportErrorInfoFor : ISupportErrorInfo {
  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override {
    return ((riid == IidOf<Own>()) || ...) ? S_OK : S_FALSE;
  }
};
