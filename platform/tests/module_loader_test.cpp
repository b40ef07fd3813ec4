/*
 * Loads a real test component and creates objects from it in two ways: by class id through the
 * registry, and directly from a loaded module. Registration writes the path that CoCreateInstance
 * later looks up, so the registry is redirected before anything is registered. The remaining tests
 * cover when a module may unload, what it exports, and which file names the loader accepts.
 */
#include <gtest/gtest.h>

#include "platform/com/com_ptr.h"
#include "platform/com/module_loader.h"
#include "platform/registry/registry.h"
#include "platform/tests/test_component.h"
#include "tests/support/temp_dir.h"

namespace {

using test_support::ScopedRegistry;
using CanUnloadFn = HRESULT (*)();

// Neither registered by default nor served by the test component, so it can fail at either stage.
constexpr CLSID kUnknownClass = MakeGuid("{6A1F0D52-3C4B-4E8A-9D21-7B5E0C9A1FFF}");

TEST(ModuleLoader, RegisteredClassIsCreatedByClassId) {
  ScopedRegistry reg;
  ASSERT_EQ(RegisterServerFile(TEST_COMPONENT_PATH), S_OK);
  // The library path is the unnamed default value of the InprocServer32 key, hence the empty value
  // name.
  auto path = RegReadString(HKEY_CLASSES_ROOT, "CLSID\\" + GuidToString(CLSID_TestCounter) + "\\InprocServer32", "");
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(path->front(), '/') << "registered by absolute path";

  ComPtr<ITestCounter> counter;
  ASSERT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC_SERVER, ITestCounter::iid,
                             counter.ReleaseAndGetVoidAddress()),
            S_OK);
  EXPECT_EQ(counter->Next(), 1);
  EXPECT_EQ(counter->Next(), 2);
  // The object's code lives in the library, so the last reference must go before unused libraries
  // are freed.
  counter = nullptr;
  CoFreeUnusedLibraries();

  ASSERT_EQ(UnregisterServerFile(TEST_COMPONENT_PATH), S_OK);
  EXPECT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC_SERVER, ITestCounter::iid,
                             counter.ReleaseAndGetVoidAddress()),
            REGDB_E_CLASSNOTREG);
}

TEST(ModuleLoader, UnknownClassIdIsRefused) {
  ScopedRegistry reg;
  void* obj = reinterpret_cast<void*>(1);
  // Fails at the registry lookup, before any library is involved. Below, the module is already
  // loaded and it is the component that does not know the class, so the code differs.
  EXPECT_EQ(CoCreateInstance(kUnknownClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &obj), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(obj, nullptr);

  HMODULE module = CoLoadLibrary(TEST_COMPONENT_PATH);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(CoCreateInstanceFromModule(module, kUnknownClass, IID_IUnknown, &obj), CLASS_E_CLASSNOTAVAILABLE);
  CoFreeLibrary(module);
}

TEST(ModuleLoader, RegisteredFileThatIsGoneFailsToLoad) {
  ScopedRegistry reg;
  // The class is registered here but its file does not exist, so the error must name the missing
  // module rather than an unregistered class.
  RegWriteString(HKEY_CLASSES_ROOT, "CLSID\\" + GuidToString(kUnknownClass) + "\\InprocServer32", "",
                 reg.Path() + "/missing.so");
  void* obj = nullptr;
  EXPECT_EQ(CoCreateInstance(kUnknownClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &obj),
            HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND));
}

TEST(ModuleLoader, LoadsAFileDirectlyAndTracksWhetherItCanUnload) {
  HMODULE module = CoLoadLibrary(TEST_COMPONENT_PATH);
  ASSERT_NE(module, nullptr) << CoLastLoadError();
  auto canUnload = reinterpret_cast<CanUnloadFn>(GetProcAddress(module, "DllCanUnloadNow"));
  ASSERT_NE(canUnload, nullptr);
  // Nothing has been created yet, so the module reports that it can go.
  EXPECT_EQ(canUnload(), S_OK);

  ComPtr<ITestCounter> counter;
  ASSERT_EQ(CoCreateInstanceFromModule(module, CLSID_TestCounter, ITestCounter::iid,
                                       counter.ReleaseAndGetVoidAddress()),
            S_OK);
  EXPECT_EQ(counter->Next(), 1);
  EXPECT_EQ(canUnload(), S_FALSE) << "an object is alive";

  ComPtr<IClassFactory> factory;
  ASSERT_EQ(CoGetClassObjectFromModule(module, CLSID_TestCounter, IID_IClassFactory,
                                       factory.ReleaseAndGetVoidAddress()),
            S_OK);
  void* aggregated = nullptr;
  // Any non-null outer unknown would do; the counter is simply at hand.
  ComPtr<IUnknown> outer;
  counter.As(&outer);
  EXPECT_EQ(factory->CreateInstance(outer.Get(), IID_IUnknown, &aggregated), CLASS_E_NOAGGREGATION);
  // Keeps the module loaded without any object. The three pointers are then cleared, so that the
  // lock alone can explain the S_FALSE.
  factory->LockServer(1);
  counter = nullptr;
  outer = nullptr;
  factory = nullptr;
  EXPECT_EQ(canUnload(), S_FALSE) << "the server is locked";
  // The factory is gone, so unlock through a fresh one.
  ASSERT_EQ(CoGetClassObjectFromModule(module, CLSID_TestCounter, IID_IClassFactory,
                                       factory.ReleaseAndGetVoidAddress()),
            S_OK);
  // The lock count belongs to the module and not to one factory, so a different factory can undo
  // it.
  factory->LockServer(0);
  // The factory is an object too and has to go before the module can report S_OK.
  factory = nullptr;
  EXPECT_EQ(canUnload(), S_OK);
  CoFreeLibrary(module);
}

TEST(ModuleLoader, ExportsOnlyTheComponentEntryPoints) {
  HMODULE module = CoLoadLibrary(TEST_COMPONENT_PATH);
  ASSERT_NE(module, nullptr);
  for (const char* name : {"DllGetClassObject", "DllCanUnloadNow", "DllRegisterServer", "DllUnregisterServer"})
    EXPECT_NE(GetProcAddress(module, name), nullptr) << name;
  // A function inside the component that must stay invisible from outside.
  EXPECT_EQ(GetProcAddress(module, "InternalHelper"), nullptr);
  CoFreeLibrary(module);
}

TEST(ModuleLoader, NeverSearchesLibraryPathsForABareName) {
  // The system loader would find this library by its bare name, so a null result shows the name
  // was refused before any search.
  EXPECT_EQ(CoLoadLibrary("libc.so.6"), nullptr);
  EXPECT_NE(CoLastLoadError().find("not a path"), std::string::npos);
  test_support::TempDir dir;
  // A proper path gets past that check and fails because the file is absent; registration reports
  // the same failure as a result code.
  EXPECT_EQ(CoLoadLibrary(dir.File("absent.so")), nullptr);
  EXPECT_EQ(RegisterServerFile(dir.File("absent.so")), HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND));
}

}  // namespace
