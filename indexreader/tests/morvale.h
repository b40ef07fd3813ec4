#pragma once
// Morvale as its clients see it: the component loaded with dlopen and one
// MIxReader made by its class factory, for the tests.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "indexreader/mix_reader_if.h"
#include "platform/com/com_ptr.h"
#include "platform/com/module_loader.h"
#include "tests/support/temp_dir.h"

namespace mix_test {

class MorvaleTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes bytes to a file of the temp dir and returns its path.
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes);
  HRESULT Open(const std::string& path);
  // put_IndexFileList with the given names.
  HRESULT OpenList(const std::vector<std::string>& paths);
  ComPtr<IMediaIndex> Index(int32_t number);
  ComPtr<IIndexEntry> EntryOf(IMediaIndex* index, int32_t number);

  HMODULE module_ = nullptr;
  ComPtr<IMIxReader2> reader_;
  test_support::TempDir dir_;
};

// The text of a BSTR, "(null)" for a null one; frees it.
std::string Take(BSTR text);
// A 64-bit value from the two halves the interfaces return.
int64_t Join(int32_t high, int32_t low);

}  // namespace mix_test
