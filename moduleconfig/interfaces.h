#pragma once
// The interfaces of a filter's parameter set: parameters addressed by GUID,
// each with a display name, a value type, a committed value in effect and a
// pending value, optional named values and a range.

#include <cstdint>

#include "platform/com/persist.h"
#include "platform/com/variant.h"
#include "platform/registry/registry.h"

// One parameter of a set. Handed out only by IModuleConfig::GetParamConfig;
// a reference also keeps the set's owner alive.
struct IParamConfig : IUnknown {
  static constexpr IID iid = MakeGuid("{132B2B87-76D6-419F-A207-DCAA5454504D}");  // minted

  // commit FALSE makes the value pending; TRUE puts it into effect at once
  // and tells the owner.
  virtual HRESULT SetValue(const VARIANT* value, BOOL commit) = 0;
  // The value in effect when committed is TRUE (or the parameter is
  // read-only), else the pending one. The caller passes an empty VARIANT.
  virtual HRESULT GetValue(VARIANT* value, BOOL committed) = 0;
  virtual HRESULT SetVisible(BOOL visible) = 0;
  virtual HRESULT GetVisible(BOOL* visible) = 0;
  virtual HRESULT GetParamID(GUID* id) = 0;
  virtual HRESULT GetName(BSTR* name) = 0;
  virtual HRESULT GetReadOnly(BOOL* readOnly) = 0;
  // Not offered: E_NOTIMPL, nothing filled.
  virtual HRESULT GetInfo(VARIANT* value, BSTR* valueName, BSTR* name, BOOL* readOnly, BOOL* visible) = 0;
  virtual HRESULT GetDefaultValue(VARIANT* value) = 0;
  // Not offered: E_NOTIMPL.
  virtual HRESULT GetRange(VARIANT* minimum, VARIANT* maximum, VARIANT* step) = 0;
  // Both arrays null: *count = number of named values, S_FALSE. Otherwise
  // fills min(*count, number) entries of each non-null array.
  virtual HRESULT GetValidValues(int32_t* count, VARIANT* values, BSTR* names) = 0;
  virtual HRESULT GetValueName(VARIANT* value, BSTR* name) = 0;
  // Exact, case-sensitive match of the whole name; the last entry wins.
  virtual HRESULT GetValueByName(const OLECHAR* name, VARIANT* value) = 0;

 protected:
  ~IParamConfig() = default;
};

// Told after values of a set took effect.
struct IModuleConfigSink : IUnknown {
  static constexpr IID iid = MakeGuid("{76C99FE5-7AA7-49FD-85E8-7A801EB04B82}");  // minted

  virtual HRESULT OnModuleConfigChanged(int32_t count, const GUID* ids) = 0;

 protected:
  ~IModuleConfigSink() = default;
};

struct IModuleConfig : IPersistStream {
  static constexpr IID iid = MakeGuid("{486F726E-4D43-49B9-8A0C-C22A2B0524E8}");

  // Makes the value pending (IParamConfig::SetValue without commit).
  virtual HRESULT SetValue(const GUID* id, const VARIANT* value) = 0;
  // The value in effect.
  virtual HRESULT GetValue(const GUID* id, VARIANT* value) = 0;
  virtual HRESULT GetParamConfig(const GUID* id, IParamConfig** out) = 0;
  virtual HRESULT HasParam(const GUID* id) = 0;
  virtual HRESULT ResetToDefaults() = 0;
  // ids null or *count too small: *count = number of parameters, S_FALSE.
  virtual HRESULT GetParamIDs(int32_t* count, GUID* ids) = 0;
  virtual HRESULT ApplyChanges(VARIANT* error) = 0;
  virtual HRESULT DiscardChanges() = 0;
  virtual HRESULT SaveToRegistry(HKEY root, const OLECHAR* keyPath, BOOL perValue) = 0;
  virtual HRESULT LoadFromRegistry(HKEY root, const OLECHAR* keyPath, BOOL perValue) = 0;
  // Sinks are not reference-counted: a sink removes itself before it goes.
  virtual HRESULT AddNotifySink(IModuleConfigSink* sink) = 0;
  virtual HRESULT RemoveNotifySink(IModuleConfigSink* sink) = 0;

 protected:
  ~IModuleConfig() = default;
};

constexpr IID IID_IParamConfig = IParamConfig::iid;
constexpr IID IID_IModuleConfigSink = IModuleConfigSink::iid;
constexpr IID IID_IModuleConfig = IModuleConfig::iid;

// Opens the saved image of every parameter set.
constexpr GUID ModuleConfigStreamTag = MakeGuid("{4303A293-A3D4-4007-BD8C-DD0E090E971B}");
