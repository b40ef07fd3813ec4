// Morvale's COM objects: interfaces, every getter with its boundaries,
// file lists, and objects that outlive their reader.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "indexreader/tests/mix_test_writer.h"
#include "indexreader/tests/morvale.h"
#include "platform/com/support_error_info.h"
#include "platform/registry/registry.h"

namespace mix_test {
namespace {

class Morvale : public MorvaleTest {};

TEST_F(Morvale, EachObjectAnswersItsInterfacesAndErrorInfoForItsOwn) {
  ASSERT_EQ(Open(Write("two.vlmix", MixedIndexFile())), S_OK);
  const ComPtr<IMediaIndex> index = Index(0);
  const ComPtr<IIndexEntry> entry = EntryOf(index.Get(), 0);
  struct Object {
    IUnknown* object;
    std::vector<IID> interfaces;
    std::vector<IID> own;
  };
  const std::vector<Object> objects = {
      {reader_.Get(), {IID_IUnknown, IID_IDispatch, IID_IMIxReader, IID_IMIxReader2}, {IID_IMIxReader, IID_IMIxReader2}},
      {index.Get(), {IID_IUnknown, IID_IDispatch, IID_IMediaIndex}, {IID_IMediaIndex}},
      {entry.Get(), {IID_IUnknown, IID_IDispatch, IID_IIndexEntry}, {IID_IIndexEntry}}};
  for (const Object& o : objects) {
    for (const IID& iid : o.interfaces) {
      void* p = nullptr;
      ASSERT_EQ(o.object->QueryInterface(iid, &p), S_OK) << GuidToString(iid);
      // QueryInterface added a reference; without this Release the object would stay alive and
      // TearDown's unload check would fail.
      static_cast<IUnknown*>(p)->Release();
    }
    void* p = nullptr;
    EXPECT_EQ(o.object->QueryInterface(IID_IClassFactory, &p), E_NOINTERFACE);
    ComPtr<ISupportErrorInfo> info;
    ASSERT_EQ(o.object->QueryInterface(IID_ISupportErrorInfo, info.ReleaseAndGetVoidAddress()), S_OK);
    for (const IID& iid : o.own) EXPECT_EQ(info->InterfaceSupportsErrorInfo(iid), S_OK);
    EXPECT_EQ(info->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
  }
  // Starts at 5 so that the zero below must have been written by the call.
  uint32_t count = 5;
  EXPECT_EQ(index->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(entry->Invoke(1, IID_IUnknown, 0, 0, nullptr, nullptr, nullptr, nullptr), E_NOTIMPL);
}

// Indexes and entries have class ids, but the module refuses to create them; clients get them from
// get_Index and get_Entry.
TEST_F(Morvale, OnlyTheReaderCanBeMade) {
  for (const CLSID& clsid : {CLSID_MediaIndex, CLSID_IndexEntry}) {
    void* p = nullptr;
    EXPECT_EQ(CoCreateInstanceFromModule(module_, clsid, IID_IUnknown, &p), CLASS_E_CLASSNOTAVAILABLE);
  }
}

TEST_F(Morvale, ReaderWithoutAFileFailsEverythingButItsName) {
  BSTR text = nullptr;
  int32_t value = 0;
  IMediaIndex* index = nullptr;
  EXPECT_EQ(reader_->get_Version(&value), E_FAIL);
  EXPECT_EQ(reader_->get_MediaFileName(&text), E_FAIL);
  EXPECT_EQ(reader_->get_MediaFileTypeCode(&text), E_FAIL);
  EXPECT_EQ(reader_->get_IndexesCount(&value), E_FAIL);
  EXPECT_EQ(reader_->get_Index(0, &index), E_FAIL);
  // With no file open, a null pointer still gives E_FAIL, so the open check comes before the
  // pointer check; once a file is open the same call gives E_POINTER.
  EXPECT_EQ(reader_->get_Version(nullptr), E_FAIL);
  ASSERT_EQ(reader_->get_IndexFileName(&text), S_OK);
  // The name is an empty string and not a null BSTR, which Take would turn into "(null)".
  EXPECT_EQ(Take(text), "");
  EXPECT_EQ(reader_->get_IndexFileName(nullptr), E_POINTER);
  EXPECT_EQ(reader_->FlushCommonIndexFile(nullptr, nullptr), E_NOTIMPL);
}

TEST_F(Morvale, FileAndIndexFieldsReadAsStored) {
  const std::string path = Write("two.vlmix", MixedIndexFile());
  ASSERT_EQ(Open(path), S_OK);
  BSTR text = nullptr;
  int32_t value = 0;
  ASSERT_EQ(reader_->get_IndexFileName(&text), S_OK);
  EXPECT_EQ(Take(text), path);
  ASSERT_EQ(reader_->get_Version(&value), S_OK);
  EXPECT_EQ(value, 257);
  ASSERT_EQ(reader_->get_MediaFileName(&text), S_OK);
  EXPECT_EQ(Take(text), "/media/two.ts");
  ASSERT_EQ(reader_->get_MediaFileTypeCode(&text), S_OK);
  EXPECT_EQ(Take(text), "M2TR");
  ASSERT_EQ(reader_->get_IndexesCount(&value), S_OK);
  EXPECT_EQ(value, 3);

  struct Field {
    const char* name;
    HRESULT (IMediaIndex::*get)(int32_t*);
    int32_t transport, elementary;
  };
  // The validity getters return the flag's own bit, 1, 2 or 4, and not a plain 1, so clients must
  // compare them with zero. The first index has version 257 because it carries an extension; the
  // second keeps the descriptor's 256.
  const Field fields[] = {{"Version", &IMediaIndex::get_Version, 257, 256},
                          {"IsProgramNumValid", &IMediaIndex::get_IsProgramNumValid, 1, 0},
                          {"ProgramNum", &IMediaIndex::get_ProgramNum, 1, 0},
                          {"IsPIDValid", &IMediaIndex::get_IsPIDValid, 2, 0},
                          {"PID", &IMediaIndex::get_PID, 0x100, 0},
                          {"IsStreamIdValid", &IMediaIndex::get_IsStreamIdValid, 4, 0},
                          {"Streamid", &IMediaIndex::get_Streamid, 0xE0, 0},
                          {"IsSubStreamIdVlaid", &IMediaIndex::get_IsSubStreamIdVlaid, 0, 0},
                          {"SubStreamId", &IMediaIndex::get_SubStreamId, 0, 0},
                          {"EntriesCount", &IMediaIndex::get_EntriesCount, 4, 3}};
  const ComPtr<IMediaIndex> transport = Index(0), elementary = Index(1);
  for (const Field& f : fields) {
    ASSERT_EQ(((*transport).*f.get)(&value), S_OK) << f.name;
    EXPECT_EQ(value, f.transport) << f.name;
    ASSERT_EQ(((*elementary).*f.get)(&value), S_OK) << f.name;
    EXPECT_EQ(value, f.elementary) << f.name;
    EXPECT_EQ(((*elementary).*f.get)(nullptr), E_POINTER) << f.name;
  }
  ASSERT_EQ(transport->get_IndexTypeCode(&text), S_OK);
  EXPECT_EQ(Take(text), "IPB");
  ASSERT_EQ(elementary->get_IndexTypeCode(&text), S_OK);
  // A type code of zero bytes reads as an empty string, while an entry of type "0" comes back as a
  // null BSTR.
  EXPECT_EQ(Take(text), "");
  ASSERT_EQ(transport->get_EntryStructGuid(&text), S_OK);
  EXPECT_EQ(Take(text), "{E6EC4B79-3952-4BB5-8BE9-826D48A025C8}");
  ASSERT_EQ(Index(2)->get_EntryStructGuid(&text), S_OK);
  EXPECT_EQ(Take(text), "{E6EC4B9B-3952-4BB5-8BE9-826D48A025C8}");
  EXPECT_EQ(transport->LockIndex(1), S_OK);
}

TEST_F(Morvale, EntriesReadTheirHalvesAndTypes) {
  ASSERT_EQ(Open(Write("two.vlmix", MixedIndexFile())), S_OK);
  struct Expected {
    int32_t index, entry;
    int64_t time, offset;
    int32_t number;
    const char* type;
  };
  const auto stored = Entries(4);
  // Rows of index 1 check the edges: -1 and -2 must survive the split into halves, zero is an
  // ordinary time and offset, and the stored type "0" comes back as a null string. Index 2 holds
  // entries stored as "P" and "B", yet both read as "I", because its descriptor's GUID is
  // MIX_ENTRY_I, where the stored type does not show.
  const Expected rows[] = {{0, 0, stored[0].time, stored[0].offset, 0, "I"},
                           {0, 3, stored[3].time, stored[3].offset, 3, "IDR"},
                           {1, 0, -1, -2, 7, "(null)"},
                           {1, 1, 0, 0, 8, "P"},
                           {1, 2, 400'000, 1, 9, "IDR"},
                           {2, 0, 1, 1, 1, "I"},
                           {2, 1, 2, 2, 2, "I"}};
  for (const Expected& row : rows) {
    SCOPED_TRACE(testing::Message() << "index " << row.index << " entry " << row.entry);
    // The temporary index is released at the end of this statement, so the rest of the loop also
    // shows that an entry lives without its index.
    const ComPtr<IIndexEntry> entry = EntryOf(Index(row.index).Get(), row.entry);
    int32_t high = 0, low = 0, value = 0;
    ASSERT_EQ(entry->GetTime(&high, &low), S_OK);
    EXPECT_EQ(Join(high, low), row.time);
    ASSERT_EQ(entry->GetOffset(&high, &low), S_OK);
    EXPECT_EQ(Join(high, low), row.offset);
    ASSERT_EQ(entry->get_Number(&value), S_OK);
    EXPECT_EQ(value, row.number);
    BSTR type = nullptr;
    ASSERT_EQ(entry->get_TypeCode(&type), S_OK);
    EXPECT_EQ(Take(type), row.type);
    // All three are valid in each row, even for time -1 and offset -2, so these negative values do
    // not mean unknown.
    for (auto valid : {&IIndexEntry::get_IsTimeValid, &IIndexEntry::get_IsNumberValid, &IIndexEntry::get_IsOffsetValid}) {
      ASSERT_EQ(((*entry).*valid)(&value), S_OK);
      EXPECT_EQ(value, 1);
      EXPECT_EQ(((*entry).*valid)(nullptr), E_POINTER);
    }
    EXPECT_EQ(entry->GetTime(&high, nullptr), E_POINTER);
    EXPECT_EQ(entry->GetOffset(nullptr, &low), E_POINTER);
    EXPECT_EQ(entry->get_Number(nullptr), E_POINTER);
    EXPECT_EQ(entry->get_TypeCode(nullptr), E_POINTER);
  }
}

// The boundaries of the reader's and the index's numbered getters.
struct BoundaryCase {
  const char* name;
  std::function<void(IMIxReader2*)> check;
};

class MorvaleBoundary : public MorvaleTest, public testing::WithParamInterface<BoundaryCase> {};

TEST_P(MorvaleBoundary, Holds) {
  // Every case runs on the same file and relies on its counts: three indexes, four entries in the
  // first, and an extension of 8 bytes there. Changing MixedIndexFile means changing the cases.
  ASSERT_EQ(Open(Write("two.vlmix", MixedIndexFile())), S_OK);
  GetParam().check(reader_.Get());
}

// A marker that is never dereferenced. Being non-null, it shows both a stray result and a pointer
// cleared to null.
IMediaIndex* const kUntouched = reinterpret_cast<IMediaIndex*>(0x1234);

ComPtr<IMediaIndex> First(IMIxReader2* reader) {
  ComPtr<IMediaIndex> index;
  EXPECT_EQ(reader->get_Index(0, index.ReleaseAndGetAddressOf()), S_OK);
  return index;
}

INSTANTIATE_TEST_SUITE_P(
    Getters, MorvaleBoundary,
    testing::Values(
        BoundaryCase{"IndexAtTheCountIsSFalseAndLeavesThePointer",
                     [](IMIxReader2* r) {
                       IMediaIndex* index = kUntouched;
                       // Valid numbers are 0 to 2. S_FALSE counts as success under SUCCEEDED, and
                       // the pointer keeps its old value, so callers must compare with S_OK before
                       // they use it.
                       EXPECT_EQ(r->get_Index(3, &index), S_FALSE);
                       EXPECT_EQ(index, kUntouched);
                     }},
        BoundaryCase{"IndexMinusOneIsSFalseAndLeavesThePointer",
                     [](IMIxReader2* r) {
                       IMediaIndex* index = kUntouched;
                       EXPECT_EQ(r->get_Index(-1, &index), S_FALSE);
                       EXPECT_EQ(index, kUntouched);
                     }},
        BoundaryCase{"IndexIntoNullIsEPointer", [](IMIxReader2* r) { EXPECT_EQ(r->get_Index(0, nullptr), E_POINTER); }},
        BoundaryCase{"EntryMinusOneIsInvalid",
                     [](IMIxReader2* r) {
                       IIndexEntry* entry = nullptr;
                       // Unlike get_Index, get_Entry treats a bad number as an error: the valid
                       // range here is 0 to 3, and both -1 and 4 give E_INVALIDARG.
                       EXPECT_EQ(First(r)->get_Entry(-1, &entry), E_INVALIDARG);
                       EXPECT_EQ(entry, nullptr);
                     }},
        BoundaryCase{"EntryAtTheCountIsInvalid",
                     [](IMIxReader2* r) {
                       IIndexEntry* entry = nullptr;
                       EXPECT_EQ(First(r)->get_Entry(4, &entry), E_INVALIDARG);
                     }},
        BoundaryCase{"EntryIntoNullIsEPointer",
                     [](IMIxReader2* r) { EXPECT_EQ(First(r)->get_Entry(0, nullptr), E_POINTER); }},
        BoundaryCase{"TextGettersIntoNullAreEPointer",
                     [](IMIxReader2* r) {
                       EXPECT_EQ(r->get_MediaFileName(nullptr), E_POINTER);
                       EXPECT_EQ(r->get_MediaFileTypeCode(nullptr), E_POINTER);
                       EXPECT_EQ(r->get_Version(nullptr), E_POINTER);
                       EXPECT_EQ(r->get_IndexesCount(nullptr), E_POINTER);
                       EXPECT_EQ(First(r)->get_IndexTypeCode(nullptr), E_POINTER);
                       EXPECT_EQ(First(r)->get_EntryStructGuid(nullptr), E_POINTER);
                     }},
        BoundaryCase{"ExtensionSizingCall",
                     [](IMIxReader2* r) {
                       int32_t size = 0;
                       // With no buffer the call only reports the size needed. size is read as the
                       // buffer's capacity and written with the extension's length, here from 0 to
                       // 8.
                       EXPECT_EQ(First(r)->GetExtensionData(&size, nullptr), S_FALSE);
                       EXPECT_EQ(size, 8);
                     }},
        BoundaryCase{"ExtensionIntoAShortBufferIsSFalse",
                     [](IMIxReader2* r) {
                       BYTE buffer[8] = {};
                       int32_t size = 7;
                       // Seven is one short. The extension starts with 1, so a zero in buffer[0]
                       // shows that not even the part that fits was copied.
                       EXPECT_EQ(First(r)->GetExtensionData(&size, buffer), S_FALSE);
                       EXPECT_EQ(size, 8);
                       EXPECT_EQ(buffer[0], 0);
                     }},
        BoundaryCase{"ExtensionWithANegativeSizeIsSFalse",
                     [](IMIxReader2* r) {
                       BYTE buffer[8] = {};
                       int32_t size = -1;
                       // A negative capacity counts as too small; read as unsigned it would seem
                       // large enough and the copy would go ahead.
                       EXPECT_EQ(First(r)->GetExtensionData(&size, buffer), S_FALSE);
                       EXPECT_EQ(size, 8);
                     }},
        BoundaryCase{"ExtensionIntoALargerBufferIsCopied",
                     [](IMIxReader2* r) {
                       BYTE buffer[10] = {};
                       int32_t size = 10;
                       // A capacity of 10 is lowered to the 8 bytes written, and the last two
                       // bytes of the buffer stay as they were.
                       EXPECT_EQ(First(r)->GetExtensionData(&size, buffer), S_OK);
                       EXPECT_EQ(size, 8);
                       EXPECT_EQ(Bytes(buffer, buffer + 10), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 0, 0}));
                     }},
        BoundaryCase{"NoExtensionIsEFail",
                     [](IMIxReader2* r) {
                       ComPtr<IMediaIndex> second;
                       ASSERT_EQ(r->get_Index(1, second.ReleaseAndGetAddressOf()), S_OK);
                       int32_t size = 0;
                       // An index without an extension fails outright, so a caller can tell it
                       // from a sizing call, which gives S_FALSE.
                       EXPECT_EQ(second->GetExtensionData(&size, nullptr), E_FAIL);
                     }},
        BoundaryCase{"ExtensionSizeIntoNullIsEPointer",
                     [](IMIxReader2* r) { EXPECT_EQ(First(r)->GetExtensionData(nullptr, nullptr), E_POINTER); }}),
    [](const testing::TestParamInfo<BoundaryCase>& info) { return std::string(info.param.name); });

struct FailedOpenCase {
  const char* name;
  // Runs inside the test and not when the table is built, because the temp dir exists only once
  // there is a fixture.
  std::string (*make)(MorvaleTest& test, const std::string& dir);
  HRESULT expected;
};

class MorvaleFailedOpen : public MorvaleTest, public testing::WithParamInterface<FailedOpenCase> {
 public:
  // Opens the protected Write to the lambdas in the case table, which are outside the class.
  std::string WriteFile(const std::string& name, const Bytes& bytes) { return Write(name, bytes); }
};

// A failed open leaves no reader and an empty name, whatever was open before.
TEST_P(MorvaleFailedOpen, LeavesNoReader) {
  // A good file is opened first, so the empty name and the failing count below must come from the
  // failed open and not from a reader that never had a file.
  ASSERT_EQ(Open(Write("two.vlmix", MixedIndexFile())), S_OK);
  EXPECT_EQ(Open(GetParam().make(*this, dir_.Path())), GetParam().expected);
  BSTR name = nullptr;
  ASSERT_EQ(reader_->get_IndexFileName(&name), S_OK);
  EXPECT_EQ(Take(name), "");
  int32_t count = 0;
  EXPECT_EQ(reader_->get_IndexesCount(&count), E_FAIL);
}

INSTANTIATE_TEST_SUITE_P(
    Files, MorvaleFailedOpen,
    testing::Values(FailedOpenCase{"Missing", [](MorvaleTest&, const std::string& d) { return d + "/none.vlmix"; },
                                   HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
                    FailedOpenCase{"Folder", [](MorvaleTest&, const std::string& d) { return d; },
                                   HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)},
                    FailedOpenCase{"NotAnIndex",
                                   [](MorvaleTest& t, const std::string&) {
                                     // The cast holds because LeavesNoReader passes its own
                                     // fixture to make.
                                     return static_cast<MorvaleFailedOpen&>(t).WriteFile("x.ts", Bytes(1000, 0x47));
                                   },
                                   E_FAIL}),
    [](const testing::TestParamInfo<FailedOpenCase>& info) { return std::string(info.param.name); });

// A file with one index. A non-zero pid also sets flags 7, so that the stream fields count as
// valid; with zero the flags stay 0, as for an elementary stream.
Bytes ElementaryFile(const std::vector<MpegMIX::MIX_INDEX_ENTRY>& entries, uint16_t pid = 0) {
  Bytes file = FileHeaderW(u"/m.m2v", u"MVOS", 1);
  MpegMIX::MIX_INDEX_HEADER header = Descriptor();
  header.pid = pid;
  header.flags = pid ? 7 : 0;
  AppendIndex(file, header, entries);
  return file;
}

// Reads each entry through the interfaces, in index order. number starts at -1, so a getter that
// failed to write would stand out in the comparison.
std::vector<int32_t> Numbers(IMediaIndex* index) {
  int32_t count = 0;
  EXPECT_EQ(index->get_EntriesCount(&count), S_OK);
  std::vector<int32_t> numbers;
  for (int32_t i = 0; i < count; ++i) {
    ComPtr<IIndexEntry> entry;
    EXPECT_EQ(index->get_Entry(i, entry.ReleaseAndGetAddressOf()), S_OK);
    int32_t number = -1;
    entry->get_Number(&number);
    numbers.push_back(number);
  }
  return numbers;
}

std::vector<int32_t> Range(int32_t first, int32_t n) {
  std::vector<int32_t> out;
  for (int32_t i = 0; i < n; ++i) out.push_back(first + i);
  return out;
}

// The second file is numbered from 100, so the expected list, 0 to 9 and then 100 to 104, shows
// that files join in list order and entries keep their stored numbers.
TEST_F(Morvale, FileListOfTenAndFiveEntriesIsOneIndexOfFifteen) {
  const std::string first = Write("a.vlmix", ElementaryFile(Entries(10))),
                    second = Write("b.vlmix", ElementaryFile(Entries(5, 100)));
  ASSERT_EQ(Open(first), S_OK);
  ASSERT_EQ(OpenList({first, second}), S_OK);
  int32_t count = 0;
  ASSERT_EQ(reader_->get_IndexesCount(&count), S_OK);
  ASSERT_EQ(count, 1);
  std::vector<int32_t> expected = Range(0, 10);
  for (int32_t n : Range(100, 5)) expected.push_back(n);
  EXPECT_EQ(Numbers(Index(0).Get()), expected);
  // The name stays what put_IndexFileName last set.
  BSTR name = nullptr;
  ASSERT_EQ(reader_->get_IndexFileName(&name), S_OK);
  EXPECT_EQ(Take(name), first);
  BSTR media = nullptr;
  ASSERT_EQ(reader_->get_MediaFileName(&media), S_OK);
  EXPECT_EQ(Take(media), "/m.m2v");
}

TEST_F(Morvale, FileListPairsStreamsAndAppendsTheRest) {
  Bytes two = FileHeaderW(u"/m.ts", u"M2TR", 2);
  MpegMIX::MIX_INDEX_HEADER header = Descriptor();
  header.flags = 7;
  // The stream to pair is second in this file, so joining by position would give the wrong result:
  // index 0 must hold 0 to 3 and then 300 to 302, while the PID 0x200 entries, with no partner in
  // one.vlmix, form index 1.
  header.pid = 0x200;
  AppendIndex(two, header, Entries(2, 200));
  header.pid = 0x100;
  AppendIndex(two, header, Entries(3, 300));
  ASSERT_EQ(OpenList({Write("one.vlmix", ElementaryFile(Entries(4), 0x100)), Write("two.vlmix", two)}), S_OK);
  int32_t count = 0, pid = 0;
  ASSERT_EQ(reader_->get_IndexesCount(&count), S_OK);
  ASSERT_EQ(count, 2);
  std::vector<int32_t> joined = Range(0, 4);
  for (int32_t n : Range(300, 3)) joined.push_back(n);
  EXPECT_EQ(Numbers(Index(0).Get()), joined);
  ASSERT_EQ(Index(1)->get_PID(&pid), S_OK);
  EXPECT_EQ(pid, 0x200);
  EXPECT_EQ(Numbers(Index(1).Get()), Range(200, 2));
}

TEST_F(Morvale, FileListWithAMissingFileFailsAndKeepsNothing) {
  ASSERT_EQ(Open(Write("a.vlmix", ElementaryFile(Entries(2)))), S_OK);
  // The missing file stands between two good ones, and its absence gives a plain E_FAIL, where
  // Open gives the file-not-found code. The file opened before the list is dropped as well.
  EXPECT_EQ(OpenList({dir_.File("a.vlmix"), dir_.File("missing.vlmix"), dir_.File("a.vlmix")}), E_FAIL);
  int32_t count = 0;
  EXPECT_EQ(reader_->get_IndexesCount(&count), E_FAIL);
}

TEST_F(Morvale, FileListOfNoFilesLeavesNoReader) {
  ASSERT_EQ(Open(Write("a.vlmix", ElementaryFile(Entries(2)))), S_OK);
  // An empty list is a success that closes the file open before it, so S_OK does not mean there is
  // something to read.
  EXPECT_EQ(OpenList({}), S_OK);
  int32_t count = 0;
  EXPECT_EQ(reader_->get_IndexesCount(&count), E_FAIL);
}

TEST_F(Morvale, FileListMustBeAVectorOfStrings) {
  ASSERT_EQ(Open(Write("a.vlmix", ElementaryFile(Entries(2)))), S_OK);
  // One array has the right element type but two dimensions, the other has one dimension but holds
  // integers, so each fails on a single count.
  const SAFEARRAYBOUND bounds[2] = {{1, 0}, {1, 0}};
  SAFEARRAY* square = SafeArrayCreate(VT_BSTR, 2, bounds);
  SAFEARRAY* numbers = SafeArrayCreateVector(VT_I4, 0, 1);
  // The argument checks come before the open file is let go, unlike a list that fails on one of
  // its files, which leaves the reader empty.
  EXPECT_EQ(reader_->put_IndexFileList(square), E_INVALIDARG);
  EXPECT_EQ(reader_->put_IndexFileList(numbers), E_INVALIDARG);
  EXPECT_EQ(reader_->put_IndexFileList(nullptr), E_POINTER);
  SafeArrayDestroy(square);
  SafeArrayDestroy(numbers);
  // A refused list changes nothing.
  int32_t count = 0;
  ASSERT_EQ(reader_->get_IndexesCount(&count), S_OK);
  EXPECT_EQ(count, 1);
}

// Objects handed out keep reading the file they came from, after the reader
// is released or has opened another file or list.
TEST_F(Morvale, IndexesAndEntriesOutliveTheirReader) {
  // The three rounds open another file, open a list, and release the reader and delete the file.
  for (int replace = 0; replace < 3; ++replace) {
    SCOPED_TRACE(replace);
    ASSERT_EQ(Open(Write("a.vlmix", ElementaryFile(Entries(3)))), S_OK);
    const ComPtr<IMediaIndex> index = Index(0);
    const ComPtr<IIndexEntry> entry = EntryOf(index.Get(), 2);
    const std::string other = Write("b.vlmix", ElementaryFile(Entries(1, 50)));
    if (replace == 0) {
      ASSERT_EQ(Open(other), S_OK);
    } else if (replace == 1) {
      ASSERT_EQ(OpenList({other, other}), S_OK);
    } else {
      reader_ = nullptr;
      std::filesystem::remove(dir_.File("a.vlmix"));
    }
    int32_t number = 0;
    ASSERT_EQ(entry->get_Number(&number), S_OK);
    EXPECT_EQ(number, 2);
    EXPECT_EQ(Numbers(index.Get()), Range(0, 3));
    // Only the third round gets here with no reader; the fixture is given a new one while the old
    // index and entry are still alive.
    if (!reader_) {
      ASSERT_EQ(CoCreateInstanceFromModule(module_, CLSID_MIxReader, IID_IMIxReader2,
                                           reader_.ReleaseAndGetVoidAddress()),
                S_OK);
    }
  }
}

// Runs without the fixture, so that the component is loaded through its registry entry and not
// from a module handle.
TEST(MorvaleRegistration, RegistersTheReaderOnly) {
  test_support::ScopedRegistry registry;
  ASSERT_EQ(RegisterServerFile(MORVALE_PATH), S_OK);
  const std::string clsid = "{3C46A1D3-C35A-48C0-95AD-A1C7143F124B}";
  const std::string key = "CLSID\\" + clsid;
  EXPECT_EQ(RegReadString(HKEY_CLASSES_ROOT, "Morvale.MIxReader.1", ""), "MIxReader Class");
  EXPECT_EQ(RegReadString(HKEY_CLASSES_ROOT, "Morvale.MIxReader.1\\CLSID", ""), clsid);
  EXPECT_EQ(RegReadString(HKEY_CLASSES_ROOT, "Morvale.MIxReader", ""), "MIxReader Class");
  EXPECT_EQ(RegReadString(HKEY_CLASSES_ROOT, "Morvale.MIxReader\\CurVer", ""), "Morvale.MIxReader.1");
  EXPECT_EQ(RegReadString(HKEY_CLASSES_ROOT, key, ""), "MIxReader Class");
  EXPECT_EQ(RegReadString(HKEY_CLASSES_ROOT, key + "\\ProgID", ""), "Morvale.MIxReader.1");
  EXPECT_EQ(RegReadString(HKEY_CLASSES_ROOT, key + "\\VersionIndependentProgID", ""), "Morvale.MIxReader");
  EXPECT_EQ(RegReadString(HKEY_CLASSES_ROOT, key + "\\InprocServer32", "ThreadingModel"), "both");
  // The stored path is absolute with links resolved, so it still works from another working
  // directory.
  EXPECT_EQ(RegReadString(HKEY_CLASSES_ROOT, key + "\\InprocServer32", ""),
            std::filesystem::canonical(MORVALE_PATH).string());
  EXPECT_EQ(RegReadString(HKEY_CLASSES_ROOT, key + "\\TypeLib", ""), "{94DA391B-722B-4E9E-AA6E-3B6C64296285}");
  // The index and entry classes must leave no key, in line with the module refusing to create
  // them.
  for (const CLSID& other : {CLSID_MediaIndex, CLSID_IndexEntry})
    EXPECT_FALSE(RegReadString(HKEY_CLASSES_ROOT, "CLSID\\" + GuidToString(other), "").has_value());

  ComPtr<IMIxReader2> reader;
  // Follows the CLSID key to the library, which proves the registered path works and not just that
  // it was written.
  ASSERT_EQ(CoCreateInstance(CLSID_MIxReader, nullptr, CLSCTX_INPROC_SERVER, IID_IMIxReader2,
                             reader.ReleaseAndGetVoidAddress()),
            S_OK);
  // The reader must be released before the call that frees unused libraries, or the component
  // would still count as in use.
  reader = nullptr;
  CoFreeUnusedLibraries();

  ASSERT_EQ(UnregisterServerFile(MORVALE_PATH), S_OK);
  EXPECT_FALSE(RegReadString(HKEY_CLASSES_ROOT, key, "").has_value());
  EXPECT_FALSE(RegReadString(HKEY_CLASSES_ROOT, "Morvale.MIxReader", "").has_value());
  EXPECT_FALSE(RegReadString(HKEY_CLASSES_ROOT, "Morvale.MIxReader.1", "").has_value());
}

}  // namespace
}  // namespace mix_test
