/*
 * Registers the index components once for the whole test program, through a googletest global
 * environment, while each IndexingComponents object only points XDG_CACHE_HOME at its own
 * temporary folder and puts the old value back when destroyed. BuildIndex relies on that
 * registration and drives the builder to its end.
 */
#include "qualitycmp/graph/tests/indexing_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "indexbuilder/mpg_file_indexator_if.h"
#include "platform/com/com_ptr.h"
#include "platform/com/module_loader.h"

namespace graph_test {

namespace {

class ComponentsEnvironment final : public testing::Environment {
 public:
  void SetUp() override {
    components_ = std::make_unique<RegisteredComponents>();
    for (const char* file : {"Tarsenel.so", "Morvale.so"}) {
      EXPECT_NE(CoLoadLibrary(RegisteredComponents::File(file)), nullptr) << file;
      EXPECT_EQ(RegisterServerFile(RegisteredComponents::File(file)), S_OK) << file;
    }
  }
  void TearDown() override { components_.reset(); }

 private:
  std::unique_ptr<RegisteredComponents> components_;
};

// Runs during static initialisation, so the environment is known before the tests are run.
// Googletest takes ownership of it and deletes it.
testing::Environment* const kComponents = testing::AddGlobalTestEnvironment(new ComponentsEnvironment);

}  // namespace

IndexingComponents::IndexingComponents() {
  if (const char* previous = std::getenv("XDG_CACHE_HOME")) {
    previous_ = previous;
    hadPrevious_ = true;
  }
  setenv("XDG_CACHE_HOME", cache_.Path().c_str(), 1);
}

IndexingComponents::~IndexingComponents() {
  // The flag, not the text, decides: a variable that was set but empty is restored as empty, not
  // removed.
  if (hadPrevious_)
    setenv("XDG_CACHE_HOME", previous_.c_str(), 1);
  else
    unsetenv("XDG_CACHE_HOME");
}

std::vector<std::string> IndexingComponents::IndexFiles() const {
  std::vector<std::string> names;
  std::error_code error;
  // With the error code, a folder not created yet gives an empty list instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator(IndexFolder(), error))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The first failing step ends the sequence and its result is returned.
HRESULT BuildIndex(const std::string& media, const std::string& index) {
  ComPtr<IMpgFileIndexator2> builder;
  HRESULT hr = CoCreateInstance(CLSID_MpgFileIndexator, nullptr, CLSCTX_INPROC_SERVER, IID_IMpgFileIndexator2,
                                builder.ReleaseAndGetVoidAddress());
  if (SUCCEEDED(hr)) hr = builder->put_InputMediaFile(Bstr(media).Get());
  if (SUCCEEDED(hr)) hr = builder->put_OutputIndexFile(Bstr(index).Get());
  if (SUCCEEDED(hr)) hr = builder->put_IndexTypeGUID(Bstr("{E6EC4B79-3952-4BB5-8BE9-826D48A025C8}").Get());
  if (SUCCEEDED(hr)) hr = builder->StartIndexing();
  if (SUCCEEDED(hr)) hr = builder->WaitIndexingComplete();
  return hr;
}

}  // namespace graph_test
