// A stand-in for the index builder component whose behaviour is chosen by
// the media file's name, for the failures the real builder seldom shows:
//   "refused"   - put_InputMediaFile answers S_FALSE;
//   "untyped"   - get_TypeOfStream fails;
//   "ends40"    - the worker ends at 40 percent (get_Progress S_FALSE);
//   "negative"  - the build fails: status E_ABORT at 30 percent;
//   "noguid"    - put_IndexTypeGUID fails; "nostart" - StartIndexing fails;
// anything else completes at once.

#include <string>

#include "indexbuilder/mpg_file_indexator_if.h"
#include "platform/com/server.h"

namespace {

class StubIndexator : public ComObject<DispatchStubs<IMpgFileIndexator>> {
 public:
  HRESULT put_InputMediaFile(BSTR fileName) override {
    name_ = BstrToUtf8(fileName);
    return Has("refused") ? S_FALSE : S_OK;
  }
  HRESULT get_InputMediaFile(BSTR* fileName) override { return BstrOut(u"", fileName); }
  HRESULT get_StreamsDetected(int16_t* count) override {
    *count = 1;
    return S_OK;
  }
  HRESULT get_TypeOfStream(BSTR* text) override {
    if (Has("untyped")) return E_FAIL;
    return BstrOut(u"Stub Video", text);
  }
  HRESULT put_OutputIndexFile(BSTR) override { return S_OK; }
  HRESULT get_OutputIndexFile(BSTR* fileName) override { return BstrOut(u"", fileName); }
  HRESULT put_SaveRelativePath(int32_t) override { return S_OK; }
  HRESULT put_IndexTypeGUID(BSTR) override { return Has("noguid") ? E_INVALIDARG : S_OK; }
  HRESULT get_IndexTypeGUID(BSTR* guid) override { return BstrOut(u"", guid); }
  HRESULT StartIndexing() override {
    if (Has("nostart")) return E_FAIL;
    started_ = true;
    return S_OK;
  }
  HRESULT CancelIndexing() override { return S_OK; }
  HRESULT get_Progress(int16_t* percent) override {
    if (!started_) {
      *percent = 0;
      return S_FALSE;
    }
    if (Has("ends40")) {
      *percent = 40;
      return S_FALSE;
    }
    if (Has("negative")) {
      *percent = 30;
      return S_OK;
    }
    *percent = 100;
    return S_FALSE;
  }
  HRESULT get_AccessUnitsProcessed(int32_t* count) override {
    *count = 77;
    return S_OK;
  }
  HRESULT get_OperationStatus(HRESULT* status) override {
    *status = Has("negative") ? E_ABORT : S_OK;
    return S_OK;
  }

 private:
  bool Has(const char* word) const { return name_.find(word) != std::string::npos; }

  std::string name_;
  bool started_ = false;
};

constexpr ComClassEntry kClasses[] = {
    {CLSID_MpgFileIndexator, "Stub Indexator", &CreateInstanceOf<StubIndexator>, "Both"},
};

}  // namespace

VELORAN_COM_SERVER_EXPORTS(kClasses)
