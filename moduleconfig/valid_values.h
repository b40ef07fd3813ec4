#pragma once
// Named values of a parameter (the entries a user picks from) and the range
// check of a numeric parameter.

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>

#include "moduleconfig/variant_value.h"

namespace ModuleConfig {

// One named value. Names are UTF-8 constants that outlive the entry.
class CParamLimit {
 public:
  virtual ~CParamLimit() = default;
  // Fills whichever of the two outputs is given; the name is a new BSTR.
  virtual HRESULT GetValueAndName(VARIANT* value, BSTR* name) const = 0;
  // Whether `value`, taken as the entry's type, equals the entry's value; a
  // value that does not convert equals nothing.
  virtual bool IsEqual(const VARIANT& value) const = 0;
  virtual const char* Name() const = 0;
};

template <class T, VARTYPE VT>
class CLimitImpl : public CParamLimit {
 public:
  CLimitImpl(const char* name, T value) : name_(name), value_(value) {}

  HRESULT GetValueAndName(VARIANT* value, BSTR* name) const override {
    if (name) *name = BstrFromUtf8(name_);
    if (value) VariantValue<T, VT>::Write(value, value_);
    return S_OK;
  }
  bool IsEqual(const VARIANT& value) const override {
    T x{};
    return SUCCEEDED((ToValue<T, VT>(value, &x))) && x == value_;
  }
  const char* Name() const override { return name_; }

 private:
  const char* name_;
  T value_;
};

// A parameter's named values in insertion order; owns its entries. Each
// call holds the list's lock only for itself.
class CValidValues {
 public:
  void Add(std::unique_ptr<CParamLimit> entry);
  int32_t GetCount() const;
  // Zero-based; null past the end.
  const CParamLimit* GetAt(int32_t index) const;

 private:
  mutable std::mutex lock_;
  std::list<std::unique_ptr<CParamLimit>> entries_;
};

// The values a numeric parameter accepts: minimum to maximum, both included.
class CParamRange {
 public:
  virtual ~CParamRange() = default;
  // A value that does not convert to the range's type is outside it.
  virtual bool IsInRange(const VARIANT& value) const = 0;
};

template <class T, VARTYPE VT>
class CRangeImpl : public CParamRange {
 public:
  CRangeImpl(T minimum, T maximum) : minimum_(minimum), maximum_(maximum) {}
  bool IsInRange(const VARIANT& value) const override {
    T x{};
    return SUCCEEDED((ToValue<T, VT>(value, &x))) && minimum_ <= x && x <= maximum_;
  }

 private:
  T minimum_;
  T maximum_;
};

}  // namespace ModuleConfig
