// Tarsenel as its clients see it: loaded with dlopen, created through its
// class factory, driven only through IMpgFileIndexator2.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "indexbuilder/mpg_file_indexator.h"
#include "indexbuilder/mpg_file_indexator_if.h"
#include "indexbuilder/tests/index_run.h"
#include "platform/com/module_loader.h"
#include "platform/registry/registry.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace {

// The loaded component and one object of it.
class Tarsenel : public testing::Test {
 protected:
  // Asserts here are fatal: when loading or creation fails, the test body is skipped but TearDown
  // still runs, which is why it checks both pointers for null.
  void SetUp() override {
    module_ = CoLoadLibrary(TARSENEL_PATH);
    ASSERT_NE(module_, nullptr) << CoLastLoadError();
    ASSERT_EQ(CoCreateInstanceFromModule(module_, CLSID_MpgFileIndexator, IID_IMpgFileIndexator2,
                                         reinterpret_cast<void**>(&indexer_)),
              S_OK);
  }
  // The order matters. The object goes first, because its code lives in the module; then
  // DllCanUnloadNow has to answer S_OK, so each test on this fixture also fails if it leaves an
  // object alive; the module is freed last. A test that takes extra references must give them back
  // before it ends.
  void TearDown() override {
    if (indexer_) indexer_->Release();
    if (module_) {
      EXPECT_EQ(reinterpret_cast<HRESULT (*)()>(GetProcAddress(module_, "DllCanUnloadNow"))(), S_OK);
      CoFreeLibrary(module_);
    }
  }

  // Sets the input first and stops there if it is refused, so a failure code from the media
  // reaches the caller and the index name is left alone. Otherwise the result is that of setting
  // the index name.
  HRESULT Open(const std::string& media, const std::string& index) {
    Bstr m(media), i(index);
    HRESULT hr = indexer_->put_InputMediaFile(m.Get());
    return FAILED(hr) ? hr : indexer_->put_OutputIndexFile(i.Get());
  }

  // A stream of MPEG-2 video followed by a long run of zero bytes (a sparse
  // file): the worker is busy for a long while, reading nothing of disk.
  std::string LongMedia() {
    const std::string path = dir_.File("long.m2v");
    index_test::WriteFileBytes(path, test_support::ReadTestData("ves_mpeg2.m2v"));
    // Growing the file to 2,000,000,000 bytes adds a hole after the real stream; the file system
    // supplies the zeros, so the test needs almost no disk space.
    std::filesystem::resize_file(path, 2'000'000'000);
    return path;
  }

  HMODULE module_ = nullptr;
  // Owns one reference, released in TearDown. A test that releases it itself must set it to null
  // afterwards.
  IMpgFileIndexator2* indexer_ = nullptr;
  // As a member it is destroyed after TearDown, so the indexer has been released by the time the
  // directory object goes away.
  test_support::TempDir dir_;
};

TEST_F(Tarsenel, AnswersItsInterfacesWithOneObject) {
  for (const IID& iid : {IID_IUnknown, IID_IDispatch, IID_IMpgFileIndexator, IID_IMpgFileIndexator2}) {
    void* p = nullptr;
    ASSERT_EQ(indexer_->QueryInterface(iid, &p), S_OK);
    // Compares raw addresses: all four interfaces must come back as the very pointer the fixture
    // holds, not just as pointers to the same object.
    EXPECT_EQ(p, static_cast<void*>(indexer_));
    // Gives back the reference that the successful query added. It can go through indexer_ because
    // p was just compared equal to it.
    indexer_->Release();
  }
  void* p = nullptr;
  EXPECT_EQ(indexer_->QueryInterface(IID_IClassFactory, &p), E_NOINTERFACE);
  // Starts at a value other than the expected 0, so the check below proves that the call wrote it.
  uint32_t count = 5;
  EXPECT_EQ(indexer_->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(indexer_->Invoke(1, IID_IUnknown, 0, 0, nullptr, nullptr, nullptr, nullptr), E_NOTIMPL);
}

// An object that aggregates the indexer: it keeps the indexer's inner
// unknown and answers every interface query itself, as an aggregator does.
class Aggregator final : public IUnknown {
 public:
  // IUnknown must be answered with the outer object's own pointer: COM tells objects apart by that
  // pointer, and passing the query on would expose the inner object's identity. Other interfaces
  // come from the inner unknown. No AddRef is made for those here, since the interface handed out
  // counts its reference on the outer object itself.
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown) {
      *ppv = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    // Until the factory has filled in inner there is nothing to ask, so the query is refused and
    // *ppv is left as it was.
    return inner ? inner->QueryInterface(riid, ppv) : E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  // Reaching zero deletes nothing: the test keeps this object on the stack, and the count is there
  // to be checked.
  ULONG Release() override { return --refs; }

  // A raw owning pointer: nothing here releases it, so the test has to do so as its last step.
  IUnknown* inner = nullptr;
  // The initial 1 stands for the test's own hold on the object.
  ULONG refs = 1;
};

TEST_F(Tarsenel, CanBeAggregated) {
  IClassFactory* factory = nullptr;
  ASSERT_EQ(CoGetClassObjectFromModule(module_, CLSID_MpgFileIndexator, IID_IClassFactory,
                                       reinterpret_cast<void**>(&factory)),
            S_OK);
  Aggregator outer;
  void* p = nullptr;
  // The aggregating object asks for the inner unknown, nothing else.
  EXPECT_EQ(factory->CreateInstance(&outer, IID_IMpgFileIndexator2, &p), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(p, nullptr);
  // Asking for IID_IUnknown is the one request allowed together with an outer object. The pointer
  // goes straight into outer.inner, which makes the queries below work.
  ASSERT_EQ(factory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&outer.inner)), S_OK);
  factory->Release();

  IMpgFileIndexator2* indexer = nullptr;
  // Takes the delegating path in Aggregator::QueryInterface. The count of the outer object goes
  // from 1 to 2 here, to 3 with the identity query below, back to 2 when identity is released and
  // to 1 when indexer is.
  ASSERT_EQ(outer.QueryInterface(IID_IMpgFileIndexator2, reinterpret_cast<void**>(&indexer)), S_OK);
  // Its interfaces count on the outer object and answer for it.
  EXPECT_EQ(outer.refs, 2u);
  IUnknown* identity = nullptr;
  ASSERT_EQ(indexer->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
  // Asking an inner interface for IUnknown has to lead back to the outer object; otherwise a
  // client would see two identities for one object.
  EXPECT_EQ(identity, static_cast<IUnknown*>(&outer));
  identity->Release();
  Bstr media(test_support::TestDataPath("ves_mpeg1.m1v"));
  EXPECT_EQ(indexer->put_InputMediaFile(media.Get()), S_OK);
  int16_t streams = 0;
  EXPECT_EQ(indexer->get_StreamsDetected(&streams), S_OK);
  EXPECT_EQ(streams, 1);
  indexer->Release();
  EXPECT_EQ(outer.refs, 1u);
  // Releasing the inner unknown destroys the indexer (the module can unload).
  EXPECT_EQ(outer.inner->Release(), 0u);
}

// One getter call with a null output pointer. The name becomes the suffix of the generated test's
// name, so it has to be unique and made of letters, digits or underscores.
struct NullCase {
  const char* name;
  std::function<HRESULT(IMpgFileIndexator2*)> call;
};

// Combines the fixture with the parameter, so each case loads the module and creates an object of
// its own.
class TarsenelNullPointers : public Tarsenel, public testing::WithParamInterface<NullCase> {};

// No media has been set at this point, so the null check has to answer without depending on an
// opened file.
TEST_P(TarsenelNullPointers, AreRefused) { EXPECT_EQ(GetParam().call(indexer_), E_POINTER); }

INSTANTIATE_TEST_SUITE_P(
    Getters, TarsenelNullPointers,
    testing::Values(NullCase{"InputMediaFile", [](auto* i) { return i->get_InputMediaFile(nullptr); }},
                    NullCase{"StreamsDetected", [](auto* i) { return i->get_StreamsDetected(nullptr); }},
                    NullCase{"TypeOfStream", [](auto* i) { return i->get_TypeOfStream(nullptr); }},
                    NullCase{"OutputIndexFile", [](auto* i) { return i->get_OutputIndexFile(nullptr); }},
                    NullCase{"IndexTypeGUID", [](auto* i) { return i->get_IndexTypeGUID(nullptr); }},
                    NullCase{"Progress", [](auto* i) { return i->get_Progress(nullptr); }},
                    NullCase{"AccessUnitsProcessed", [](auto* i) { return i->get_AccessUnitsProcessed(nullptr); }},
                    NullCase{"OperationStatus", [](auto* i) { return i->get_OperationStatus(nullptr); }},
                    NullCase{"QueryInterface", [](auto* i) { return i->QueryInterface(IID_IUnknown, nullptr); }}),
    [](const testing::TestParamInfo<NullCase>& info) { return std::string(info.param.name); });

struct GuidCase {
  const char* name;
  const char* text;
  // What put_IndexTypeGUID has to return for the text.
  HRESULT result;
};

class TarsenelIndexType : public Tarsenel, public testing::WithParamInterface<GuidCase> {};

TEST_P(TarsenelIndexType, AcceptsOnlyTheEntryGuidInBracedForm) {
  Bstr text(GetParam().text);
  EXPECT_EQ(indexer_->put_IndexTypeGUID(text.Get()), GetParam().result);
  // The type is never reported back.
  Bstr out("x");
  // Runs for accepted and refused texts alike: in both cases the getter succeeds and hands out a
  // null string.
  EXPECT_EQ(indexer_->get_IndexTypeGUID(out.Out()), S_OK);
  EXPECT_EQ(out.Get(), nullptr);
}

// Several refused texts are near misses of the accepted one: Unbraced lacks just the braces,
// EntryIGuid differs in its first group (E6EC4B9B against E6EC4B79), and Garbage ends in Z, which
// is no hex digit. A loose or prefix comparison would let some of them through.
INSTANTIATE_TEST_SUITE_P(
    Texts, TarsenelIndexType,
    testing::Values(GuidCase{"UpperCase", "{E6EC4B79-3952-4BB5-8BE9-826D48A025C8}", S_OK},
                    GuidCase{"LowerCase", "{e6ec4b79-3952-4bb5-8be9-826d48a025c8}", S_OK},
                    GuidCase{"Unbraced", "E6EC4B79-3952-4BB5-8BE9-826D48A025C8", E_INVALIDARG},
                    GuidCase{"EntryIGuid", "{E6EC4B9B-3952-4BB5-8BE9-826D48A025C8}", E_INVALIDARG},
                    GuidCase{"ClassId", "{6736EBE9-378A-4EB8-BC6A-D4981D2D4261}", E_INVALIDARG},
                    GuidCase{"Garbage", "{E6EC4B79-3952-4BB5-8BE9-826D48A025CZ}", E_INVALIDARG},
                    GuidCase{"Empty", "", E_INVALIDARG}),
    [](const testing::TestParamInfo<GuidCase>& info) { return std::string(info.param.name); });

TEST_F(Tarsenel, BeforeAnyMediaNothingStarts) {
  // S_FALSE is a success code, so FAILED() does not catch a start that did nothing; callers have
  // to compare with S_OK.
  EXPECT_EQ(indexer_->StartIndexing(), S_FALSE);
  EXPECT_EQ(indexer_->CancelIndexing(), S_OK);
  EXPECT_EQ(indexer_->ContinueIndexing(), E_FAIL);
  EXPECT_EQ(indexer_->WaitIndexingComplete(), E_FAIL);
  // Preset to -1 so that the 0 checked below must have been written, even though the call answers
  // S_FALSE.
  int16_t progress = -1;
  EXPECT_EQ(indexer_->get_Progress(&progress), S_FALSE);
  EXPECT_EQ(progress, 0);
  HRESULT status = 0;
  EXPECT_EQ(indexer_->get_OperationStatus(&status), S_OK);
  // S_FALSE in the status means that no run has come to its end. The cancel and resume tests below
  // rely on the same meaning.
  EXPECT_EQ(status, S_FALSE);
  Bstr text;
  EXPECT_EQ(indexer_->get_TypeOfStream(text.Out()), S_OK);
  EXPECT_EQ(text.Utf8(), "Unrecognized");
  Bstr empty("");
  EXPECT_EQ(indexer_->put_InputMediaFile(empty.Get()), E_FAIL);
  EXPECT_EQ(indexer_->put_InputMediaFile(nullptr), E_FAIL);
  EXPECT_EQ(indexer_->put_OutputIndexFile(nullptr), E_FAIL);
}

TEST_F(Tarsenel, IndexesAnElementaryStreamToTheEnd) {
  const std::string media = test_support::TestDataPath("ves_mpeg2.m2v");
  // A relative index name is made absolute.
  const std::string cwd = std::filesystem::current_path();
  // The current directory belongs to the whole process, so it is put back before the result is
  // asserted: a failing ASSERT leaves the test at once and would strand later tests in the
  // temporary folder. It also means the relative name has to be resolved inside the setter, as the
  // directory is different again when the run starts.
  std::filesystem::current_path(dir_.Path());
  const HRESULT opened = Open(media, "out.vlmix");
  std::filesystem::current_path(cwd);
  ASSERT_EQ(opened, S_OK);
  EXPECT_EQ(indexer_->SetIndexingBaseTime(0), E_UNEXPECTED);
  int16_t streams = 0;
  EXPECT_EQ(indexer_->get_StreamsDetected(&streams), S_OK);
  EXPECT_EQ(streams, 1);
  Bstr name;
  ASSERT_EQ(indexer_->get_OutputIndexFile(name.Out()), S_OK);
  EXPECT_EQ(name.Utf8(), dir_.File("out.vlmix"));
  ASSERT_EQ(indexer_->get_InputMediaFile(name.Out()), S_OK);
  EXPECT_EQ(name.Utf8(), media);
  ASSERT_EQ(indexer_->StartIndexing(), S_OK);
  EXPECT_EQ(indexer_->WaitIndexingComplete(), S_OK);
  int16_t progress = 0;
  // The worker may still be leaving the loop: the result turns S_FALSE.
  HRESULT hr;
  while ((hr = indexer_->get_Progress(&progress)) == S_OK) EXPECT_LE(progress, 99);
  // The loop above ends on the first answer other than S_OK; this tells the normal end from an
  // error code. 100 is reported only with S_FALSE, while S_OK goes with at most 99.
  EXPECT_EQ(hr, S_FALSE);
  EXPECT_EQ(progress, 100);
  int32_t units = 0;
  EXPECT_EQ(indexer_->get_AccessUnitsProcessed(&units), S_OK);
  EXPECT_EQ(units, 50);
  // Preset to a failure so that S_OK must come from the call.
  HRESULT status = E_FAIL;
  EXPECT_EQ(indexer_->get_OperationStatus(&status), S_OK);
  EXPECT_EQ(status, S_OK);
  const index_test::MixFile mix = index_test::ReadMix(dir_.File("out.vlmix"));
  EXPECT_TRUE(mix.wellFormed);
  // The same number as the access units reported above: one entry is written for each unit.
  EXPECT_EQ(mix.entries.size(), 50u);
}

TEST_F(Tarsenel, RefusedMediaLeavesNoInputName) {
  Bstr media(test_support::TestDataPath("a_ac3.ac3"));
  EXPECT_EQ(indexer_->put_InputMediaFile(media.Get()), VFW_E_UNSUPPORTED_STREAM);
  Bstr name("x");
  ASSERT_EQ(indexer_->get_InputMediaFile(name.Out()), S_OK);
  // The failed call still leaves the getter usable: it succeeds with an empty text, and starting
  // behaves as if no media had ever been set.
  EXPECT_EQ(name.Utf8(), "");
  EXPECT_EQ(indexer_->StartIndexing(), S_FALSE);
}

TEST_F(Tarsenel, StartWithoutIndexFileEndsUnexpected) {
  Bstr media(test_support::TestDataPath("ves_mpeg1.m1v"));
  ASSERT_EQ(indexer_->put_InputMediaFile(media.Get()), S_OK);
  // The start itself succeeds without an index name; the error comes out of the run and is seen by
  // waiting for it.
  ASSERT_EQ(indexer_->StartIndexing(), S_OK);
  EXPECT_EQ(indexer_->WaitIndexingComplete(), E_UNEXPECTED);
}

TEST_F(Tarsenel, WhileRunningTheFilesCannotChangeAndProgressStaysBelow100) {
  ASSERT_EQ(Open(LongMedia(), dir_.File("long.vlmix")), S_OK);
  // From here to the cancel, the expected answers hold only while the worker is busy, which is
  // what the long media is for.
  ASSERT_EQ(indexer_->StartIndexing(), S_OK);
  Bstr other(test_support::TestDataPath("ves_mpeg1.m1v"));
  EXPECT_EQ(indexer_->put_InputMediaFile(other.Get()), E_FAIL);
  EXPECT_EQ(indexer_->put_OutputIndexFile(other.Get()), E_FAIL);
  Bstr guid("{E6EC4B79-3952-4BB5-8BE9-826D48A025C8}");
  EXPECT_EQ(indexer_->put_IndexTypeGUID(guid.Get()), E_FAIL);
  int16_t progress = 0;
  EXPECT_EQ(indexer_->get_Progress(&progress), S_OK);
  EXPECT_LE(progress, 99);
  const auto start = std::chrono::steady_clock::now();
  // Cancelling has to return with the run already over, since the progress call right after it
  // must answer S_FALSE, and it may take less than one second although most of the file is still
  // unread.
  EXPECT_EQ(indexer_->CancelIndexing(), S_OK);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
  EXPECT_EQ(indexer_->get_Progress(&progress), S_FALSE);
  EXPECT_LT(progress, 100);
  Bstr name;
  ASSERT_EQ(indexer_->get_InputMediaFile(name.Out()), S_OK);
  // The refused setter must not have replaced the name of the file being indexed.
  EXPECT_EQ(name.Utf8(), dir_.File("long.m2v"));
}

// The descriptor this process holds open on `path`, or -1.
int DescriptorOf(const std::string& path) {
  // Links under /proc/self/fd show resolved paths, so the wanted path is resolved too; a symbolic
  // link in the temporary folder's path would otherwise prevent a match. This throws if the file
  // does not exist.
  const std::filesystem::path wanted = std::filesystem::canonical(path);
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), error);
    // Entries in this folder are named by descriptor number, so the file name is the result. Pipes
    // and sockets have link texts that are no such path and never match.
    if (!error && target == wanted) return std::stoi(entry.path().filename().string());
  }
  return -1;
}

// A run that fails before its end (a read error: the media file's
// descriptor is made a folder's under the worker) leaves the error in the
// status, and waiting for the run answers E_FAIL.
TEST_F(Tarsenel, WaitingForARunThatFailedBeforeItsEndAnswersFail) {
  const std::string media = LongMedia();
  ASSERT_EQ(Open(media, dir_.File("long.vlmix")), S_OK);
  ASSERT_EQ(indexer_->StartIndexing(), S_OK);
  const int fd = DescriptorOf(media);
  ASSERT_GE(fd, 0);
  // Reading from a folder's descriptor fails on Linux, which gives the worker a real read error
  // without any hook in the component.
  const int folder = open("/", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(folder, 0);
  // dup2 swaps what the number refers to in one step, so the worker keeps using the same
  // descriptor and its next read fails. The copy stays open after `folder` is closed, and remains
  // the indexer's to close.
  ASSERT_EQ(dup2(folder, fd), fd);
  close(folder);
  int16_t percent = 0;
  // Bounds the polling, so a worker that never notices the error fails the checks below instead of
  // hanging the test.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (indexer_->get_Progress(&percent) == S_OK && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  HRESULT status = S_OK;
  ASSERT_EQ(indexer_->get_OperationStatus(&status), S_OK);
  EXPECT_TRUE(FAILED(status));
  // The status keeps the specific error of the failed read, while waiting reduces it to the
  // general E_FAIL; a caller who needs the cause has to ask for the status.
  EXPECT_NE(status, E_FAIL);
  EXPECT_EQ(indexer_->WaitIndexingComplete(), E_FAIL);
}

TEST_F(Tarsenel, DestroyedWhileRunning) {
  ASSERT_EQ(Open(LongMedia(), dir_.File("long.vlmix")), S_OK);
  ASSERT_EQ(indexer_->StartIndexing(), S_OK);
  // The last reference goes while the worker runs. The worker must be finished when this returns,
  // because TearDown then unloads the module and a thread still in it would be running unmapped
  // code.
  EXPECT_EQ(indexer_->Release(), 0u);
  // Keeps TearDown from releasing the destroyed object a second time.
  indexer_ = nullptr;
}

TEST_F(Tarsenel, RepeatedStartAndCancelStayClean) {
  ASSERT_EQ(Open(LongMedia(), dir_.File("long.vlmix")), S_OK);
  // A cancelled run can be started again without setting the files anew. After 200 rounds the
  // status must still be S_FALSE: stopped, neither finished nor failed.
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(indexer_->StartIndexing(), S_OK) << i;
    ASSERT_EQ(indexer_->CancelIndexing(), S_OK) << i;
  }
  HRESULT status = 0;
  EXPECT_EQ(indexer_->get_OperationStatus(&status), S_OK);
  EXPECT_EQ(status, S_FALSE);
}

// However often the run is stopped and resumed, the index is the same.
TEST_F(Tarsenel, CancelAndResumeWritesTheSameIndex) {
  std::vector<uint8_t> looped;
  const std::vector<uint8_t> one = test_support::ReadTestData("ves_mpeg2.m2v");
  for (int i = 0; i < 8; ++i) looped.insert(looped.end(), one.begin(), one.end());
  const std::string media = dir_.File("looped.m2v");
  index_test::WriteFileBytes(media, looped);

  // The uninterrupted run gives the reference index for the comparison at the end.
  ASSERT_EQ(Open(media, dir_.File("whole.vlmix")), S_OK);
  ASSERT_EQ(indexer_->StartIndexing(), S_OK);
  ASSERT_EQ(indexer_->WaitIndexingComplete(), S_OK);

  ASSERT_EQ(Open(media, dir_.File("resumed.vlmix")), S_OK);
  int starts = 0;
  // Each round starts the run and stops it at once, so it gets a little further or reaches its
  // end. S_FALSE in the status means it was stopped early and needs another round; any other
  // value, success or failure, leaves the loop.
  for (;;) {
    ASSERT_EQ(indexer_->StartIndexing(), S_OK);
    ++starts;
    indexer_->CancelIndexing();
    // Preset to S_FALSE so that a status call that wrote nothing counts as unfinished, and the
    // round limit below ends the loop.
    HRESULT status = S_FALSE;
    indexer_->get_OperationStatus(&status);
    if (status != S_FALSE) break;
    // A resume that began again from the start each time might never finish; the limit turns that
    // into a failure.
    ASSERT_LT(starts, 100'000);
  }
  // The loop also ends on an error, so success is checked here before the files are compared.
  EXPECT_EQ(indexer_->WaitIndexingComplete(), S_OK);
  EXPECT_EQ(test_support::ReadFileBytes(dir_.File("resumed.vlmix")),
            test_support::ReadFileBytes(dir_.File("whole.vlmix")));
}

TEST_F(Tarsenel, ChainedMediaNeedAFinishedFirstFile) {
  ASSERT_EQ(Open(test_support::TestDataPath("ves_mpeg1.m1v"), dir_.File("chain.vlmix")), S_OK);
  ASSERT_EQ(indexer_->StartIndexing(), S_OK);
  ASSERT_EQ(indexer_->WaitIndexingComplete(), S_OK);
  // Has to come after the first file is finished and before the next one is opened. With no
  // finished file it answers E_FAIL, as the test without media shows.
  ASSERT_EQ(indexer_->ContinueIndexing(), S_OK);
  // Names the same index file again; the 100 entries expected below show that the second run adds
  // to it instead of replacing it.
  ASSERT_EQ(Open(test_support::TestDataPath("ves_mpeg1.m1v"), dir_.File("chain.vlmix")), S_OK);
  ASSERT_EQ(indexer_->StartIndexing(), S_OK);
  ASSERT_EQ(indexer_->WaitIndexingComplete(), S_OK);
  const index_test::MixFile mix = index_test::ReadMix(dir_.File("chain.vlmix"));
  ASSERT_EQ(mix.entries.size(), 100u);
  const int64_t size = static_cast<int64_t>(std::filesystem::file_size(test_support::TestDataPath("ves_mpeg1.m1v")));
  // The same file is chained to itself, so entry 50 + i must be entry i moved along by one whole
  // file: its offset by the file's size, its number by 50 and its time by 50 * 400,000 =
  // 20,000,000. Entry 50, for example, is compared with entry 0.
  for (size_t i = 0; i < 50; ++i) {
    EXPECT_EQ(mix.entries[50 + i].offset, mix.entries[i].offset + size) << i;
    EXPECT_EQ(mix.entries[50 + i].number, mix.entries[i].number + 50) << i;
    EXPECT_EQ(mix.entries[50 + i].time, mix.entries[i].time + 50 * 400'000) << i;
  }
}

// The object itself (not through the component), on a full disk: waiting
// for the run reports the failed write, and so does the status.
TEST(TarsenelObject, WaitingReportsAFailedIndexWrite) {
  test_support::TempDir dir;
  // The indexer takes over the index file object passed in. It is reference counted, so it is
  // given up with Release and not with delete.
  auto* indexer = new CMpgFileIndexator(std::make_unique<index_test::FullDiskIndexFile>(600));
  Bstr media(test_support::TestDataPath("ves_mpeg2.m2v")), index(dir.File("full.vlmix"));
  ASSERT_EQ(indexer->put_InputMediaFile(media.Get()), S_OK);
  ASSERT_EQ(indexer->put_OutputIndexFile(index.Get()), S_OK);
  ASSERT_EQ(indexer->StartIndexing(), S_OK);
  // Unlike the read error above, which waiting turns into E_FAIL, a failed write comes back from
  // waiting with its own code.
  EXPECT_EQ(indexer->WaitIndexingComplete(), HRESULT_FROM_WIN32(ERROR_DISK_FULL));
  HRESULT status = S_OK;
  EXPECT_EQ(indexer->get_OperationStatus(&status), S_OK);
  EXPECT_EQ(status, HRESULT_FROM_WIN32(ERROR_DISK_FULL));
  indexer->Release();
}

TEST(TarsenelRegistration, WritesItsProgIdsAndClassKeys) {
  // Declared first, so it outlives every registry call in the test.
  test_support::ScopedRegistry registry;
  ASSERT_EQ(RegisterServerFile(TARSENEL_PATH), S_OK);
  const std::string clsid = "{6736EBE9-378A-4EB8-BC6A-D4981D2D4261}";
  const std::string key = "CLSID\\" + clsid;
  EXPECT_EQ(RegReadString(HKEY_CLASSES_ROOT, "Tarsenel.MpgFileIndexator.1", ""), "MpgFileIndexator Class");
  EXPECT_EQ(RegReadString(HKEY_CLASSES_ROOT, "Tarsenel.MpgFileIndexator.1\\CLSID", ""), clsid);
  EXPECT_EQ(RegReadString(HKEY_CLASSES_ROOT, "Tarsenel.MpgFileIndexator", ""), "MpgFileIndexator Class");
  EXPECT_EQ(RegReadString(HKEY_CLASSES_ROOT, "Tarsenel.MpgFileIndexator\\CLSID", ""), clsid);
  EXPECT_EQ(RegReadString(HKEY_CLASSES_ROOT, "Tarsenel.MpgFileIndexator\\CurVer", ""), "Tarsenel.MpgFileIndexator.1");
  EXPECT_EQ(RegReadString(HKEY_CLASSES_ROOT, key, ""), "MpgFileIndexator Class");
  EXPECT_EQ(RegReadString(HKEY_CLASSES_ROOT, key + "\\ProgID", ""), "Tarsenel.MpgFileIndexator.1");
  EXPECT_EQ(RegReadString(HKEY_CLASSES_ROOT, key + "\\VersionIndependentProgID", ""), "Tarsenel.MpgFileIndexator");
  EXPECT_EQ(RegReadString(HKEY_CLASSES_ROOT, key + "\\InprocServer32", "ThreadingModel"), "Both");
  EXPECT_EQ(RegReadString(HKEY_CLASSES_ROOT, key + "\\TypeLib", ""), "{9C64DEE0-D13B-4a13-9F20-0FFA6B26696F}");
  EXPECT_EQ(RegReadString(HKEY_CLASSES_ROOT, key + "\\InprocServer32", ""),
            std::filesystem::canonical(TARSENEL_PATH).string());
  // For this key its existence is what counts, so it is opened rather than read, and closed only
  // if opening succeeded.
  HKEY programmable = nullptr;
  EXPECT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, key + "\\Programmable", &programmable), ERROR_SUCCESS);
  if (programmable) RegCloseKey(programmable);

  IMpgFileIndexator* indexer = nullptr;
  // Creates the object by class id alone, with no module handle, so it works only if the
  // registered path leads to the component.
  ASSERT_EQ(CoCreateInstance(CLSID_MpgFileIndexator, nullptr, CLSCTX_INPROC_SERVER, IID_IMpgFileIndexator,
                             reinterpret_cast<void**>(&indexer)),
            S_OK);
  indexer->Release();
  // Lets COM drop the module it loaded for this object; the object has to be released first, or
  // the module would still be in use.
  CoFreeUnusedLibraries();

  ASSERT_EQ(UnregisterServerFile(TARSENEL_PATH), S_OK);
  // Unregistering must remove the keys themselves: a missing value is told apart from an empty one
  // by has_value().
  EXPECT_FALSE(RegReadString(HKEY_CLASSES_ROOT, key, "").has_value());
  EXPECT_FALSE(RegReadString(HKEY_CLASSES_ROOT, "Tarsenel.MpgFileIndexator", "").has_value());
  EXPECT_FALSE(RegReadString(HKEY_CLASSES_ROOT, "Tarsenel.MpgFileIndexator.1", "").has_value());
}

}  // namespace
