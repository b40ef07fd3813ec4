/*
 * Puts a scripted builder in the place of the index builder class, so that code creating
 * CLSID_MpgFileIndexator gets answers chosen by a test. The class factory passes no arguments, so
 * the script and the records lie in one process-wide state under a mutex, which FakeIndexBuilder
 * resets before it registers the class and reads for the test. On request StartIndexing has the
 * real component write the index, complete before the first poll.
 */
#include "qualitycmp/graph/tests/fake_index_builder.h"

#include <algorithm>
#include <mutex>

#include "indexbuilder/mpg_file_indexator_if.h"
#include "platform/com/builtin_classes.h"
#include "platform/com/com_ptr.h"
#include "platform/com/module_loader.h"
#include "platform/text/utf.h"

namespace graph_test {
namespace {

// Shared by all builders made, so only one FakeIndexBuilder may be in use at a time.
struct Shared {
  std::mutex mutex;
  FakeBuilderScript script;
  std::string tarsenel;
  std::vector<std::string> names;
  std::string indexType;
  int created = 0, alive = 0;
};

Shared& State() {
  static Shared shared;
  return shared;
}

class ScriptedBuilder : public ComObject<DispatchStubs<IMpgFileIndexator>> {
 public:
  ScriptedBuilder() {
    std::lock_guard<std::mutex> hold(State().mutex);
    ++State().created;
    ++State().alive;
  }
  ~ScriptedBuilder() override {
    std::lock_guard<std::mutex> hold(State().mutex);
    --State().alive;
  }

  HRESULT put_InputMediaFile(BSTR fileName) override {
    input_ = BstrToUtf8(fileName);
    return S_OK;
  }
  HRESULT get_InputMediaFile(BSTR* fileName) override { return BstrOut(Utf8ToUtf16(input_), fileName); }
  HRESULT get_StreamsDetected(int16_t* count) override {
    *count = 1;
    return S_OK;
  }
  HRESULT get_TypeOfStream(BSTR* text) override { return BstrOut(u"Scripted", text); }
  // Refused names are recorded too, and the count includes the present one: with refusedNames at
  // 2, "a" and "a1" are refused and "a2" is taken. It runs on across builders until the next
  // FakeIndexBuilder clears it.
  HRESULT put_OutputIndexFile(BSTR fileName) override {
    std::lock_guard<std::mutex> hold(State().mutex);
    State().names.push_back(BstrToUtf8(fileName));
    if (static_cast<int>(State().names.size()) <= State().script.refusedNames)
      return HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION);
    output_ = State().names.back();
    return S_OK;
  }
  HRESULT get_OutputIndexFile(BSTR* fileName) override { return BstrOut(Utf8ToUtf16(output_), fileName); }
  HRESULT put_SaveRelativePath(int32_t) override { return S_OK; }
  HRESULT put_IndexTypeGUID(BSTR guid) override {
    type_ = BstrToUtf8(guid);
    std::lock_guard<std::mutex> hold(State().mutex);
    State().indexType = type_;
    return S_OK;
  }
  HRESULT get_IndexTypeGUID(BSTR* guid) override { return BstrOut(Utf8ToUtf16(type_), guid); }
  HRESULT StartIndexing() override {
    std::string tarsenel;
    bool write = false;
    {
      // The script is copied out so that the mutex is free during the real build, which may take
      // long.
      std::lock_guard<std::mutex> hold(State().mutex);
      tarsenel = State().tarsenel;
      write = State().script.writeIndex;
    }
    return write ? WriteRealIndex(tarsenel) : S_OK;
  }
  HRESULT CancelIndexing() override { return S_OK; }
  HRESULT get_Progress(int16_t* percent) override {
    std::lock_guard<std::mutex> hold(State().mutex);
    const auto& answers = State().script.progress;
    // The last answer repeats: two answers are given as 0, 1, 1 and so on. The script needs at
    // least one, as size() - 1 would wrap on an empty list.
    const auto& answer = answers[std::min(polls_++, answers.size() - 1)];
    *percent = answer.first;
    return answer.second;
  }
  HRESULT get_AccessUnitsProcessed(int32_t* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT get_OperationStatus(HRESULT* status) override {
    std::lock_guard<std::mutex> hold(State().mutex);
    *status = State().script.status;
    return S_OK;
  }

 private:
  HRESULT WriteRealIndex(const std::string& tarsenel) {
    HMODULE module = CoLoadLibrary(tarsenel);
    if (!module) return E_FAIL;
    ComPtr<IMpgFileIndexator2> real;
    // Created from the module itself: by way of the registered class this would yield another
    // ScriptedBuilder.
    HRESULT hr = CoCreateInstanceFromModule(module, CLSID_MpgFileIndexator, IID_IMpgFileIndexator2,
                                            real.ReleaseAndGetVoidAddress());
    if (SUCCEEDED(hr)) hr = real->put_InputMediaFile(Bstr(input_).Get());
    if (SUCCEEDED(hr)) hr = real->put_OutputIndexFile(Bstr(output_).Get());
    if (SUCCEEDED(hr)) hr = real->put_IndexTypeGUID(Bstr(type_).Get());
    if (SUCCEEDED(hr)) hr = real->StartIndexing();
    // Waits for the end, so the index file is finished when StartIndexing returns.
    if (SUCCEEDED(hr)) hr = real->WaitIndexingComplete();
    // Other success codes become S_OK, because CSourceGraph takes anything else as not started.
    return FAILED(hr) ? hr : S_OK;
  }

  std::string input_, output_, type_;
  // Counted per builder and not restarted by SetProgress: after three polls a new list is read
  // from index 3, or from its last answer if shorter.
  size_t polls_ = 0;
};

}  // namespace

FakeIndexBuilder::FakeIndexBuilder(FakeBuilderScript script, std::string tarsenel) {
  {
    std::lock_guard<std::mutex> hold(State().mutex);
    State().script = std::move(script);
    State().tarsenel = std::move(tarsenel);
    State().names.clear();
    State().indexType.clear();
    State().created = State().alive = 0;
  }
  // Registered after the reset, so no builder is counted and then forgotten.
  CoRegisterBuiltinClass(CLSID_MpgFileIndexator, &CreateInstanceOf<ScriptedBuilder>);
}

FakeIndexBuilder::~FakeIndexBuilder() { CoRevokeBuiltinClass(CLSID_MpgFileIndexator); }

void FakeIndexBuilder::SetProgress(std::vector<std::pair<int16_t, HRESULT>> progress) {
  std::lock_guard<std::mutex> hold(State().mutex);
  State().script.progress = std::move(progress);
}

std::vector<std::string> FakeIndexBuilder::NamesOffered() const {
  std::lock_guard<std::mutex> hold(State().mutex);
  return State().names;
}

std::string FakeIndexBuilder::IndexType() const {
  std::lock_guard<std::mutex> hold(State().mutex);
  return State().indexType;
}

int FakeIndexBuilder::Created() const {
  std::lock_guard<std::mutex> hold(State().mutex);
  return State().created;
}

// Also true before any builder was made; Created() tells the two apart.
bool FakeIndexBuilder::Released() const {
  std::lock_guard<std::mutex> hold(State().mutex);
  return State().alive == 0;
}

}  // namespace graph_test
