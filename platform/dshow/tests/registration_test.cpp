/*
 * Loads a filter module as a library and makes its filter through the module's class factory, both
 * plainly and aggregated. The fixture loads the module and looks up DllCanUnloadNow, whose answer
 * tells whether objects of the module are still alive. The tests therefore release everything they
 * made before their last check, and before TearDown unloads the code those objects run on.
 */
#include <gtest/gtest.h>

#include "platform/com/com_ptr.h"
#include "platform/com/module_loader.h"
#include "platform/dshow/interfaces.h"

namespace {

constexpr CLSID CLSID_TestSink = MakeGuid("{9D8A069A-A9C9-4D70-90D5-AECD942D300E}");

using CanUnloadFn = HRESULT (*)();

class FilterModule : public testing::Test {
 protected:
  void SetUp() override {
    module_ = CoLoadLibrary(TEST_FILTER_MODULE_PATH);
    ASSERT_NE(module_, nullptr) << CoLastLoadError();
    canUnload_ = reinterpret_cast<CanUnloadFn>(GetProcAddress(module_, "DllCanUnloadNow"));
    ASSERT_NE(canUnload_, nullptr);
  }
  void TearDown() override {
    // TearDown runs even when an assertion in SetUp has failed, so the module may be null.
    if (module_) CoFreeLibrary(module_);
  }
  HMODULE module_ = nullptr;
  CanUnloadFn canUnload_ = nullptr;
};

TEST_F(FilterModule, MakesItsFilterFromTheTemplateTable) {
  EXPECT_EQ(canUnload_(), S_OK);
  ComPtr<IBaseFilter> filter;
  ASSERT_EQ(CoCreateInstanceFromModule(module_, CLSID_TestSink, IID_IBaseFilter, filter.ReleaseAndGetVoidAddress()),
            S_OK);
  EXPECT_EQ(canUnload_(), S_FALSE);  // an object of the module lives
  CLSID clsid;
  ASSERT_EQ(filter->GetClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_TestSink);
  ComPtr<IEnumPins> pins;
  ASSERT_EQ(filter->EnumPins(pins.ReleaseAndGetAddressOf()), S_OK);
  IPin* pin = nullptr;
  ULONG n = 0;
  ASSERT_EQ(pins->Next(1, &pin, &n), S_OK);
  PIN_DIRECTION dir;
  EXPECT_EQ(pin->QueryDirection(&dir), S_OK);
  EXPECT_EQ(dir, PINDIR_INPUT);
  pin->Release();
  // The enumerator and the filter must both be gone before the module can report that it may be
  // unloaded.
  pins = nullptr;
  filter = nullptr;
  EXPECT_EQ(canUnload_(), S_OK);
}

TEST_F(FilterModule, UnknownClassesAndBadAggregationAreRefused) {
  ComPtr<IClassFactory> factory;
  // An id that the module has no class for.
  EXPECT_EQ(CoGetClassObjectFromModule(module_, MakeGuid("{13535B53-7FFD-4FBF-9813-5032F23D62C3}"),
                                       IID_IClassFactory, factory.ReleaseAndGetVoidAddress()),
            CLASS_E_CLASSNOTAVAILABLE);
  ASSERT_EQ(CoGetClassObjectFromModule(module_, CLSID_TestSink, IID_IClassFactory, factory.ReleaseAndGetVoidAddress()),
            S_OK);
  ComPtr<IBaseFilter> outer;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IBaseFilter, outer.ReleaseAndGetVoidAddress()), S_OK);
  void* p = nullptr;
  // Aggregation hands out only the inner object's own unknown.
  EXPECT_EQ(factory->CreateInstance(outer.Get(), IID_IBaseFilter, &p), E_NOINTERFACE);
  IUnknown* inner = nullptr;
  ASSERT_EQ(factory->CreateInstance(outer.Get(), IID_IUnknown, reinterpret_cast<void**>(&inner)), S_OK);
  // The inner filter delegates to the outer one: its IBaseFilter is the outer's.
  ComPtr<IBaseFilter> viaInner;
  ASSERT_EQ(inner->QueryInterface(IID_IBaseFilter, viaInner.ReleaseAndGetVoidAddress()), S_OK);
  // Kept without a reference of its own: the interface belongs to the outer filter, which `outer`
  // holds.
  IBaseFilter* innerFilter = viaInner.Get();
  viaInner = nullptr;
  ComPtr<IUnknown> ownerFromInner;
  ASSERT_EQ(innerFilter->QueryInterface(IID_IUnknown, ownerFromInner.ReleaseAndGetVoidAddress()), S_OK);
  ComPtr<IUnknown> ownerFromOuter;
  ASSERT_EQ(outer->QueryInterface(IID_IUnknown, ownerFromOuter.ReleaseAndGetVoidAddress()), S_OK);
  // COM identity: asking any interface of one object for IUnknown gives the same pointer, here the
  // outer filter's.
  EXPECT_EQ(ownerFromInner.Get(), ownerFromOuter.Get());
  ownerFromInner = nullptr;
  ownerFromOuter = nullptr;
  // `inner` is a plain pointer, so its reference is given back by hand, and before the outer
  // object it delegates to goes away.
  inner->Release();
  outer = nullptr;
  factory = nullptr;
  EXPECT_EQ(canUnload_(), S_OK);
}

}  // namespace
