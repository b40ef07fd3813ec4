#pragma once
// The configuration object through which a filter exposes its parameter
// set: values by GUID, apply / discard / reset, change notification, and
// the saved forms (a stream image, the image in one registry value, or one
// registry value per parameter).
//
// IUnknown is left to the embedding object, which forwards it to its owner;
// the owner also supplies CheckVersion and OnParamsChanged.

#include <cstdint>
#include <memory>
#include <vector>

#include "moduleconfig/param.h"

namespace ModuleConfig {

// How SetValue answers a GUID of no parameter. The two filters' builds of the
// framework differ in this alone.
enum class UnknownParamAnswer { Unexpected, InvalidArg };

class CModuleConfig : public IModuleConfig {
 public:
  CModuleConfig(const CLSID* classId, uint32_t version,
                UnknownParamAnswer unknownParam = UnknownParamAnswer::Unexpected);
  CModuleConfig(const CModuleConfig&) = delete;
  CModuleConfig& operator=(const CModuleConfig&) = delete;
  // Deletes every parameter; sinks are neither told nor released.
  virtual ~CModuleConfig();

  // IPersist / IPersistStream
  HRESULT GetClassID(CLSID* clsid) override;
  // Always S_FALSE: the set does not track saves.
  HRESULT IsDirty() override { return S_FALSE; }
  // Reads the whole image before anything is applied: a foreign tag, a
  // version CheckVersion refuses, or an image that is cut short or
  // malformed gives E_FAIL with every value and the version unchanged.
  // Otherwise each known entry becomes pending (refusals are skipped), the
  // saved visibility is restored, and ApplyChanges puts the values in effect.
  HRESULT Load(IStream* stream) override;
  // Writes the image of every writable parameter's value in effect.
  HRESULT Save(IStream* stream, BOOL clearDirty) override;
  HRESULT GetSizeMax(uint64_t* size) override;

  // IModuleConfig
  HRESULT SetValue(const GUID* id, const VARIANT* value) override;
  HRESULT GetValue(const GUID* id, VARIANT* value) override;
  HRESULT GetParamConfig(const GUID* id, IParamConfig** out) override;
  HRESULT HasParam(const GUID* id) override;
  HRESULT ResetToDefaults() override;
  HRESULT GetParamIDs(int32_t* count, GUID* ids) override;
  HRESULT ApplyChanges(VARIANT* error) override;
  HRESULT DiscardChanges() override;
  // perValue FALSE: the stream image as the REG_BINARY value
  // "SaveToRegistry" of the key. Saving in this form first deletes EVERY
  // other value of the key, so the key must belong to this set alone.
  // perValue TRUE: one value per writable parameter, named by its display
  // name. A key that cannot be opened or created, or a value that cannot be
  // written, is reported.
  HRESULT SaveToRegistry(HKEY root, const OLECHAR* keyPath, BOOL perValue) override;
  // perValue FALSE: Load of the "SaveToRegistry" value; E_UNEXPECTED when the
  // key or the value is missing (a missing key is created). perValue TRUE:
  // every value found becomes pending; the caller applies.
  HRESULT LoadFromRegistry(HKEY root, const OLECHAR* keyPath, BOOL perValue) override;
  HRESULT AddNotifySink(IModuleConfigSink* sink) override;
  HRESULT RemoveNotifySink(IModuleConfigSink* sink) override;

  // The owner's hooks. CheckVersion: S_OK when Version(), as just read by
  // Load, is one this set reads. OnParamsChanged: the listed parameters'
  // pending values are to take effect; a failure keeps them pending.
  virtual HRESULT CheckVersion() = 0;
  virtual HRESULT OnParamsChanged(int32_t count, const GUID* ids, VARIANT* error) = 0;

  uint32_t Version() const { return version_; }

 protected:
  // Puts the pending values of the listed parameters into their struct
  // fields: the usual first step of an owner's OnParamsChanged.
  void CommitPending(int32_t count, const GUID* ids);

  // Registration, in the order of enumeration, of the image and of the
  // Settings page. The parameter belongs to the set from here on.
  template <class P>
  P& Register(std::unique_ptr<P> param) {
    P& p = *param;
    params_.push_back(std::move(param));
    return p;
  }

 private:
  enum class Frame { Reset, Apply, Discard };
  HRESULT RunFrame(Frame frame, VARIANT* error);
  CBaseParam* Find(const GUID* id) const;
  std::vector<uint8_t> SaveImage();
  HRESULT SaveStreamForm(HKEY root, const std::string& keyPath);
  HRESULT LoadStreamForm(HKEY root, const std::string& keyPath);
  HRESULT SavePerValueForm(HKEY root, const std::string& keyPath);
  HRESULT LoadPerValueForm(HKEY root, const std::string& keyPath);

  std::vector<std::unique_ptr<CBaseParam>> params_;
  std::vector<IModuleConfigSink*> sinks_;
  const CLSID* classId_;
  uint32_t version_;
  UnknownParamAnswer unknownParam_;
};

// The base of a filter's parameter set over its struct T of committed values.
template <class T>
class CModuleConfigImpl : public CModuleConfig {
 protected:
  struct Flags {
    bool readOnly = false;
    bool visible = true;
  };

  CModuleConfigImpl(const CLSID* classId, uint32_t version, T* params,
                    UnknownParamAnswer unknownParam = UnknownParamAnswer::Unexpected)
      : CModuleConfig(classId, version, unknownParam), params_(params) {}

  // Registers a numeric parameter over `field` of the struct; the field
  // takes the default. Named values and a range are added on the result.
  template <VARTYPE VT, class F>
  CParamImpl<F, VT>& AddParam(const GUID& id, const char* name, F T::*field, F defaultValue, Flags flags = {}) {
    return Register(std::make_unique<CParamImpl<F, VT>>(this, &id, flags.readOnly, name, flags.visible,
                                                        &(params_->*field), defaultValue));
  }
  // Registers a text parameter over a UTF-16 buffer of the struct.
  template <size_t N>
  CTextParam& AddTextParam(const GUID& id, const char* name, OLECHAR (T::*field)[N], const char* defaultText,
                           Flags flags = {}) {
    return Register(std::make_unique<CTextParam>(this, &id, flags.readOnly, name, flags.visible,
                                                 params_->*field, uint32_t(N), defaultText));
  }

  T* params_;
};

}  // namespace ModuleConfig
