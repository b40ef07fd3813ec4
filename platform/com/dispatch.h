#pragma once
// IDispatch for dual interfaces. Late binding is not offered: there are no
// type libraries, so every call answers E_NOTIMPL and clients use the vtable.

#include "platform/com/unknown.h"

using DISPID = int32_t;
using LCID = uint32_t;

struct IDispatch : IUnknown {
  static constexpr IID iid = MakeGuid("{00020400-0000-0000-C000-000000000046}");
  virtual HRESULT GetTypeInfoCount(uint32_t* count) = 0;
  virtual HRESULT GetTypeInfo(uint32_t index, LCID lcid, void** typeInfo) = 0;
  virtual HRESULT GetIDsOfNames(REFIID riid, char16_t** names, uint32_t count, LCID lcid, DISPID* ids) = 0;
  virtual HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, uint16_t flags, void* params, void* result,
                         void* exception, uint32_t* argError) = 0;
};

constexpr IID IID_IDispatch = IDispatch::iid;

// Implements the IDispatch members of a dual interface I as stubs.
template <class I>
struct DispatchStubs : I {
  HRESULT GetTypeInfoCount(uint32_t* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(uint32_t, LCID, void** typeInfo) override {
    if (typeInfo) *typeInfo = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetIDsOfNames(REFIID, char16_t**, uint32_t, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, uint16_t, void*, void*, void*, uint32_t*) override { return E_NOTIMPL; }
};
