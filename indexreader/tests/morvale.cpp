/*
 * Gives each test a freshly loaded component and one reader from it. SetUp loads the module before
 * it asks for the reader, and TearDown undoes this in reverse. A test must let go of its indexes
 * and entries before TearDown, which expects the module to report that it can unload.
 */
#include "indexreader/tests/morvale.h"

#include "indexreader/tests/mix_test_writer.h"

namespace mix_test {

void MorvaleTest::SetUp() {
  module_ = CoLoadLibrary(MORVALE_PATH);
  ASSERT_NE(module_, nullptr) << CoLastLoadError();
  ASSERT_EQ(CoCreateInstanceFromModule(module_, CLSID_MIxReader, IID_IMIxReader2, reader_.ReleaseAndGetVoidAddress()),
            S_OK);
}

void MorvaleTest::TearDown() {
  // The reader must go first: while it lives the module is in use, and its Release runs code in
  // the library freed below.
  reader_ = nullptr;
  if (module_) {
    // Every object made in the test has been released.
    EXPECT_EQ(reinterpret_cast<HRESULT (*)()>(GetProcAddress(module_, "DllCanUnloadNow"))(), S_OK);
    CoFreeLibrary(module_);
  }
}

std::string MorvaleTest::Write(const std::string& name, const std::vector<uint8_t>& bytes) {
  WriteFile(dir_.File(name), bytes);
  return dir_.File(name);
}

HRESULT MorvaleTest::Open(const std::string& path) {
  Bstr name(path);
  return reader_->put_IndexFileName(name.Get());
}

HRESULT MorvaleTest::OpenList(const std::vector<std::string>& paths) {
  SAFEARRAY* list = SafeArrayCreateVector(VT_BSTR, 0, static_cast<uint32_t>(paths.size()));
  for (int32_t i = 0; i < static_cast<int32_t>(paths.size()); ++i) {
    Bstr name(paths[static_cast<size_t>(i)]);
    EXPECT_EQ(SafeArrayPutElement(list, &i, name.Get()), S_OK);
  }
  const HRESULT hr = reader_->put_IndexFileList(list);
  SafeArrayDestroy(list);
  return hr;
}

ComPtr<IMediaIndex> MorvaleTest::Index(int32_t number) {
  ComPtr<IMediaIndex> index;
  EXPECT_EQ(reader_->get_Index(number, index.ReleaseAndGetAddressOf()), S_OK) << "index " << number;
  return index;
}

ComPtr<IIndexEntry> MorvaleTest::EntryOf(IMediaIndex* index, int32_t number) {
  ComPtr<IIndexEntry> entry;
  EXPECT_EQ(index->get_Entry(number, entry.ReleaseAndGetAddressOf()), S_OK) << "entry " << number;
  return entry;
}

std::string Take(BSTR text) {
  Bstr owned;
  owned.Attach(text);
  return text ? owned.Utf8() : "(null)";
}

int64_t Join(int32_t high, int32_t low) {
  // The low half goes through uint32_t so that its sign does not spread upwards: Join(0, -1) is
  // 4,294,967,295, and Join(-1, -2) is -2.
  return static_cast<int64_t>((uint64_t{static_cast<uint32_t>(high)} << 32) | static_cast<uint32_t>(low));
}

}  // namespace mix_test
