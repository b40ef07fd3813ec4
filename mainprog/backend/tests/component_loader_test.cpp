/*
 * Follows a component from the name the program uses to a live object: the name is mapped to a
 * file below the application directory, the file is loaded, and its class factory creates the
 * object. The fixture builds a folder with a working component, a library lacking the export and a
 * directory posing as a library, then points the application directory at it. Tests enter this
 * path at different depths, through CreateComponentObject, CreateObjectFromFile or
 * CComLibraryLoader. Library lifetime is checked through dlopen, independently of the loader.
 */
#include "mainprog/backend/graph/component_loader.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/com/com_ptr.h"
#include "platform/tests/test_component.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// A well-formed class id that the test component does not offer, so creation fails after the file
// itself has loaded.
constexpr CLSID kUnknownClass = MakeGuid("{6A1F0D52-3C4B-4E8A-9D21-7B5E0C9A1FFF}");

// A program folder whose dll/ holds the test component under Morvale's
// file name, a library without the export under Tarsenel's, a directory
// under Dunmarrow's, and nothing for Halcyd.
class ComponentFolder : public ::testing::Test {
 protected:
  // Runs once per suite. FailingComponentCreation inherits it and is a suite of its own, so it
  // builds a fresh folder; the pointer is cleared on teardown because both suites share the static
  // member.
  static void SetUpTestSuite() {
    folder_ = new test_support::TempDir;
    const fs::path dll = fs::path(folder_->Path()) / "dll";
    // Also creates dll/ itself, which has to exist before the copies below, as copy_file makes no
    // parent directories.
    fs::create_directories(dll / "Dunmarrow.so");
    fs::copy_file(TEST_COMPONENT_PATH, dll / "Morvale.so");
    fs::copy_file(NO_EXPORT_COMPONENT_PATH, dll / "Tarsenel.so");
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  void SetUp() override { SetAppDirectoryForTesting(folder_->Path()); }
  // An empty directory ends the override, so later tests see the real program folder again.
  void TearDown() override { SetAppDirectoryForTesting({}); }

  static std::string MorvalePath() { return folder_->Path() + "/dll/Morvale.so"; }

  static test_support::TempDir* folder_;
};

test_support::TempDir* ComponentFolder::folder_ = nullptr;

// Whether the file is loaded in this process, without loading it.
bool IsLoaded(const std::string& path, void** handle = nullptr) {
  // With RTLD_NOLOAD, dlopen returns a handle only if the library is already in the process. The
  // handle passed out holds no reference of its own and serves just for comparison.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle) *handle = module;
  if (module) dlclose(module);  // drop the reference RTLD_NOLOAD added
  return module != nullptr;
}

// Creates one object by the program's name and one by full path. Both must come from the same
// loaded file, yet count separately.
TEST_F(ComponentFolder, ObjectsFromOneFileShareOneLoadedLibraryThatStaysLoaded) {
  ComPtr<ITestCounter> first;
  ComPtr<ITestCounter> second;
  ASSERT_EQ(CreateComponentObject(CLSID_TestCounter, "\\dll\\Morvale.dll", ITestCounter::iid,
                                  first.ReleaseAndGetVoidAddress()),
            S_OK);
  ASSERT_EQ(CreateObjectFromFile(CLSID_TestCounter, MorvalePath(), ITestCounter::iid, second.ReleaseAndGetVoidAddress()),
            S_OK);
  EXPECT_EQ(first->Next(), 1);
  EXPECT_EQ(first->Next(), 2);
  EXPECT_EQ(second->Next(), 1) << "two objects, not one";

  CComLibraryLoader loader;
  ASSERT_TRUE(loader.Load(MorvalePath()));
  void* shared = nullptr;
  ASSERT_TRUE(IsLoaded(MorvalePath(), &shared));
  // dlopen gives the same handle for a file that is already loaded, so equal handles show that the
  // loader did not bring in a second copy.
  EXPECT_EQ(loader.Module(), shared);
  loader.Release();
  EXPECT_EQ(loader.Module(), nullptr);

  // The objects have to go first: with one still alive the library would be in use, and its
  // surviving CoFreeUnusedLibraries would prove nothing.
  first = nullptr;
  second = nullptr;
  CoFreeUnusedLibraries();
  EXPECT_TRUE(IsLoaded(MorvalePath())) << "a component file is never unloaded";
}

TEST_F(ComponentFolder, GetClassObjectHandsOutAWorkingFactory) {
  CComLibraryLoader loader;
  ASSERT_TRUE(loader.Load(MorvalePath()));
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(loader.GetClassObject(CLSID_TestCounter, factory.ReleaseAndGetAddressOf()), S_OK);
  ComPtr<ITestCounter> counter;
  ASSERT_EQ(factory->CreateInstance(nullptr, ITestCounter::iid, counter.ReleaseAndGetVoidAddress()), S_OK);
  EXPECT_EQ(counter->Next(), 1);
}

TEST_F(ComponentFolder, EmptyLoaderHasNoClassObject) {
  CComLibraryLoader loader;
  // Starts as a non-null dummy so that the null afterwards must have been written by the failing
  // call.
  IClassFactory* factory = reinterpret_cast<IClassFactory*>(1);
  EXPECT_EQ(loader.GetClassObject(CLSID_TestCounter, &factory), E_FAIL);
  EXPECT_EQ(factory, nullptr);
}

struct FailingCreation {
  const char* name;
  // A function instead of a string, because this table is initialised before the fixture has
  // created its folder.
  std::string (*path)(const std::string& folder);
  CLSID clsid;
  HRESULT expected;
};

const FailingCreation kFailingCreations[] = {
    {"MissingFile", [](const std::string& f) { return f + "/dll/Halcyd.so"; }, CLSID_TestCounter, E_FAIL},
    {"NoExport", [](const std::string& f) { return f + "/dll/Tarsenel.so"; }, CLSID_TestCounter, E_FAIL},
    {"Directory", [](const std::string& f) { return f + "/dll/Dunmarrow.so"; }, CLSID_TestCounter, E_FAIL},
    {"UnknownClass", [](const std::string& f) { return f + "/dll/Morvale.so"; }, kUnknownClass,
     CLASS_E_CLASSNOTAVAILABLE},
    {"RelativePath", [](const std::string&) { return std::string("dll/Morvale.so"); }, CLSID_TestCounter, E_FAIL},
    {"EmptyPath", [](const std::string&) { return std::string(); }, CLSID_TestCounter, E_FAIL},
};

// Takes the parameter through WithParamInterface, since ComponentFolder already brings the Test
// base class that TestWithParam would add a second time.
class FailingComponentCreation : public ComponentFolder, public ::testing::WithParamInterface<FailingCreation> {};

// Only the unknown class yields CLASS_E_CLASSNOTAVAILABLE, because its file loads and can be
// asked; the other cases end in E_FAIL. In all of them the out pointer must be cleared.
TEST_P(FailingComponentCreation, EndsInAFailedResultAndNoObject) {
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(CreateObjectFromFile(GetParam().clsid, GetParam().path(folder_->Path()), IID_IUnknown, &object),
            GetParam().expected);
  EXPECT_EQ(object, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Loader, FailingComponentCreation, ::testing::ValuesIn(kFailingCreations),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ComponentFolder, NameOutsideTheTableCreatesNothing) {
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(CreateComponentObject(CLSID_TestCounter, "\\dll\\Unknown.dll", IID_IUnknown, &object), E_FAIL);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(ComponentPath("\\dll\\Unknown.dll"), "");
}

struct ComponentName {
  const char* program;
  const char* file;
};

class ComponentNameTable : public ::testing::TestWithParam<ComponentName> {};

TEST_P(ComponentNameTable, MapsTheProgramsNameToItsFile) {
  EXPECT_EQ(ComponentFileName(GetParam().program), GetParam().file);
}

// The last row shows that case does not matter in the lookup. Tests are named by index because
// backslashes and dots are not allowed in test names.
INSTANTIATE_TEST_SUITE_P(Loader, ComponentNameTable,
                         ::testing::Values(ComponentName{"\\dll\\Morvale.dll", "dll/Morvale.so"},
                                           ComponentName{"\\dll\\Tarsenel.dll", "dll/Tarsenel.so"},
                                           ComponentName{"\\dll\\Halcyd_a.ax", "dll/Halcyd.so"},
                                           ComponentName{"\\dll\\Dunmarrow_a.ax", "dll/Dunmarrow.so"},
                                           ComponentName{"\\dll\\Quellmar_a.ax", "dll/Quellmar.so"},
                                           ComponentName{"\\dll\\Caldrith_a.ax", "dll/Caldrith.so"},
                                           ComponentName{"\\dll\\Ostrevin_a.ax", "dll/Ostrevin.so"},
                                           ComponentName{"\\DLL\\MORVALE.DLL", "dll/Morvale.so"}),
                         [](const auto& info) { return "Row" + std::to_string(info.index); });

// Uses no fixture, as ComponentFolder would replace the directory before the real one could be
// read.
TEST(AppDirectory, IsTheFolderOfTheRunningProgramUnlessATestSetsIt) {
  const std::string dir = GetAppDirectory();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.front(), '/');
  EXPECT_NE(dir.back(), '/');
  // Both sides are made canonical, so a symbolic link in the path does not cause a mismatch.
  EXPECT_EQ(fs::canonical("/proc/self/exe").parent_path(), fs::canonical(dir));
  SetAppDirectoryForTesting("/somewhere/else");
  EXPECT_EQ(GetAppDirectory(), "/somewhere/else");
  EXPECT_EQ(ComponentPath("\\dll\\Halcyd_a.ax"), "/somewhere/else/dll/Halcyd.so");
  // Needed for the tests that follow in this process, as the override would otherwise outlast this
  // one.
  SetAppDirectoryForTesting({});
  EXPECT_EQ(GetAppDirectory(), dir);
}

}  // namespace
