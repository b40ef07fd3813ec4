/*
 * Checks which files of a folder RegisterUnnamedComponents reports as newly registered. Each test
 * works with its own ScopedRegistry, and the component is a real one copied into temporary
 * folders.
 */
#include "qualitycmp/shell/maindlg/component_registration.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/temp_dir.h"

namespace {

using test_support::ScopedRegistry;
using test_support::TempDir;

namespace fs = std::filesystem;

std::string CopyComponent(const TempDir& dir, const std::string& name) {
  fs::copy_file(QUALITYCMP_TEST_COMPONENT, dir.File(name), fs::copy_options::overwrite_existing);
  return dir.File(name);
}

TEST(ComponentRegistration, RegistersOnlyWhatTheRegistryDoesNotName) {
  ScopedRegistry registry;
  TempDir dll;
  const std::string component = CopyComponent(dll, "Counter.so");
  std::ofstream(dll.File("notes.txt")) << "not a component";
  // A folder with a component's file ending must be passed over just like the text file.
  fs::create_directory(dll.File("sub.so"));

  EXPECT_EQ(RegisterUnnamedComponents(dll.Path()), std::vector<std::string>{component});
  // Named now: a second start leaves it alone.
  EXPECT_TRUE(RegisterUnnamedComponents(dll.Path()).empty());
}

// The same file name is used in two folders. Once the first copy is deleted, its entry must not
// stop the second from being registered.
TEST(ComponentRegistration, AStaleEntryDoesNotCountAsNamed) {
  ScopedRegistry registry;
  TempDir old, fresh;
  const std::string gone = CopyComponent(old, "Counter.so");
  ASSERT_EQ(RegisterUnnamedComponents(old.Path()).size(), 1u);
  fs::remove(gone);
  const std::string component = CopyComponent(fresh, "Counter.so");
  EXPECT_EQ(RegisterUnnamedComponents(fresh.Path()), std::vector<std::string>{component});
}

TEST(ComponentRegistration, AMissingFolderRegistersNothing) {
  ScopedRegistry registry;
  EXPECT_TRUE(RegisterUnnamedComponents("/nonexistent/dll").empty());
}

}  // namespace
