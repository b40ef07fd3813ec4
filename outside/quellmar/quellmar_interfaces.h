#pragma once
// The demultiplexer's own interfaces and class, as its clients call them.

#include "platform/dshow/guids.h"
#include "platform/dshow/interfaces.h"

struct IMediaIndex;

namespace quellmar {

constexpr CLSID CLSID_Quellmar = MakeGuid("{136DCBF5-3874-4B70-AE3E-15997D6334F7}");

// Positioning by picture: the index of the file being read. The filter
// keeps its own reference; null detaches.
struct IQuellmarIndex : IUnknown {
  static constexpr IID iid = MakeGuid("{82D6E791-5C82-11D4-8E7E-0050040F5390}");
  virtual HRESULT SetIndex(IMediaIndex* index) = 0;

 protected:
  ~IQuellmarIndex() = default;
};

// One stored integer, kept for the callers that set and read it; it changes
// nothing the filter does.
struct IQuellmarValue : IUnknown {
  static constexpr IID iid = MakeGuid("{82D6E770-5C82-11D4-8E7E-0050040F5390}");
  virtual HRESULT Reserved() = 0;
  virtual HRESULT SetValue(int32_t value) = 0;
  virtual HRESULT GetValue(int32_t* value) = 0;

 protected:
  ~IQuellmarValue() = default;
};

// The container code, read-only, through IModuleConfig.
constexpr GUID kParamContainer = MakeGuid("{59D26E5F-6C2A-4406-B9B8-19B6A1C87EE1}");

}  // namespace quellmar
