// Damaged index files, however damaged, are read only as far as they hold:
// seeded mutants of hand-built files and of the index builder's own indexes
// go through the reader core, a merge with themselves, and every getter of
// the COM objects. The sanitizer build checks every read.

#include <gtest/gtest.h>

#include <functional>

#include "indexreader/index_reader.h"
#include "indexreader/mix_reader.h"
#include "indexreader/tests/mix_test_writer.h"
#include "indexreader/tests/morvale.h"
#include "indexreader/tests/tarsenel_run.h"
#include "spl/tests/mutation.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

// The loop is used here over index files, not over the committed fixtures.
namespace spl_test {
// GoogleTest reports a failure for a TEST_P suite that is never instantiated, and this one, which
// comes in with a header, has no instantiation here.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ParserMutation);
}

namespace mix_test {
namespace {

void ReadThroughTheCore(const Bytes& mutant) {
  auto data = std::make_shared<MixBytes>(mutant);
  HRESULT hr = E_UNEXPECTED;
  const auto reader = ReadMixBytes(data, "mutant", &hr);
  if (!reader) {
    // hr started as E_UNEXPECTED, so this also shows that a refusal sets it.
    EXPECT_EQ(hr, E_FAIL);
    return;
  }
  // The results of these getters are dropped: damaged bytes may give any text, and what is tested
  // is that reading them stays in bounds.
  reader->GetMediaFileName();
  reader->GetMediaFileTypeCode();
  const uint8_t* end = reader->GetBase() + reader->GetSize();
  uint64_t entries = 0;
  for (size_t i = 0; i < reader->GetIndexViewCount(); ++i) {
    const auto view = reader->GetIndexView(i);
    // Must hold before the loop below, which trusts entryCount. At 24 bytes an entry, it also
    // keeps a damaged count from making that loop run for billions of rounds.
    ASSERT_LE(view->FirstEntry() + view->GetEntriesSize(), end);
    for (uint32_t k = 0; k < view->GetHeader().entryCount; ++k) {
      const auto entry = view->CreateEntryView(k);
      entry->GetTime();
      entry->GetOffset();
      entry->GetNumber();
      entry->GetTypeCode();
    }
    entries += view->GetHeader().entryCount;
  }
  // Merged with itself: every index pairs with its copy.
  const size_t views = reader->GetIndexViewCount();
  const auto copy = ReadMixBytes(data, "copy", &hr);
  ASSERT_EQ(reader->Merge(*copy), S_OK);
  // A loose bound, met even if no two indexes were joined; the entry total below is the exact
  // check.
  EXPECT_LE(reader->GetIndexViewCount(), 2 * views);
  uint64_t merged = 0;
  for (size_t i = 0; i < reader->GetIndexViewCount(); ++i) merged += reader->GetIndexView(i)->GetHeader().entryCount;
  // No entry may be lost or taken in twice, however the indexes were paired.
  EXPECT_EQ(merged, 2 * entries);
}

// The same walk through the COM objects. They open by path, so the mutant is first written to a
// folder of its own.
void ReadThroughCom(const Bytes& mutant) {
  test_support::TempDir dir;
  WriteFile(dir.File("m.vlmix"), mutant);
  ComPtr<IMIxReader2> reader;
  ASSERT_EQ(CreateMIxReader(IID_IMIxReader2, reader.ReleaseAndGetVoidAddress()), S_OK);
  Bstr name(dir.File("m.vlmix"));
  // A refused mutant ends the test here; ReadThroughTheCore checks the error code of a refusal.
  if (FAILED(reader->put_IndexFileName(name.Get()))) return;
  BSTR text = nullptr;
  int32_t count = 0, value = 0, high = 0, low = 0;
  ASSERT_EQ(reader->get_MediaFileName(&text), S_OK);
  Take(text);
  ASSERT_EQ(reader->get_IndexesCount(&count), S_OK);
  for (int32_t i = 0; i < count; ++i) {
    ComPtr<IMediaIndex> index;
    ASSERT_EQ(reader->get_Index(i, index.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(index->get_IndexTypeCode(&text), S_OK);
    Take(text);
    int32_t size = 0;
    // A null buffer asks for the length alone, so no buffer has to be sized from a damaged file.
    index->GetExtensionData(&size, nullptr);
    ASSERT_EQ(index->get_EntriesCount(&value), S_OK);
    for (int32_t k = 0; k < value; ++k) {
      ComPtr<IIndexEntry> entry;
      ASSERT_EQ(index->get_Entry(k, entry.ReleaseAndGetAddressOf()), S_OK);
      entry->GetTime(&high, &low);
      entry->GetOffset(&high, &low);
      entry->get_Number(&low);
      ASSERT_EQ(entry->get_TypeCode(&text), S_OK);
      Take(text);
    }
  }
}

// The generator is part of the callback's signature and is not used here: the mutant arrives ready
// made.
void ReadMutant(const std::vector<uint8_t>& mutant, std::mt19937&) {
  ReadThroughTheCore(mutant);
  ReadThroughCom(mutant);
}

// A file to mutate. make runs inside the test body, so listing or filtering the tests does not
// index the fixtures.
struct Original {
  std::string name;
  std::function<Bytes()> make;
};

class IndexMutation : public testing::TestWithParam<Original> {};

TEST_P(IndexMutation, IsReadOnlyInsideItsBytes) {
  const Bytes original = GetParam().make();
  // Without bytes there would be nothing to mutate and the test would prove nothing.
  ASSERT_FALSE(original.empty());
  spl_test::RunMutants(original, &ReadMutant);
}

Bytes TwoVersion256Indexes() {
  Bytes file = FileHeaderA("C:\\v\\caf\xE9.mpg", "M2PR", 2);
  AppendIndex(file, Descriptor(), Entries(6));
  // The 5-byte block puts these entries at an odd address: 264 bytes of header, 40 + 6 * 24 for
  // the first index, then 40 + 4 + 5 give offset 497. Code that reads an entry as an aligned
  // struct would fail here.
  AppendIndex(file, Descriptor(MpegMIX::MIX_ENTRY_I), Entries(3), Bytes(5, 0x11));
  return file;
}

std::vector<Original> Originals() {
  std::vector<Original> out = {{"WorkedExample", &WorkedExample},
                               {"MixedIndexes", &MixedIndexFile},
                               {"Version256", &TwoVersion256Indexes}};
  for (const std::string& fixture : kIndexedFixtures) {
    // The fixture name is captured by value because the function is called long after this loop
    // has ended.
    out.push_back({test_support::FixtureTestName(fixture), [fixture] {
                     test_support::TempDir dir;
                     EXPECT_EQ(IndexWithTarsenel(test_support::TestDataPath(fixture), dir.File("f.vlmix")), S_OK);
                     return test_support::ReadFileBytes(dir.File("f.vlmix"));
                   }});
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(Indexes, IndexMutation, testing::ValuesIn(Originals()),
                         [](const testing::TestParamInfo<Original>& info) { return info.param.name; });

}  // namespace
}  // namespace mix_test
