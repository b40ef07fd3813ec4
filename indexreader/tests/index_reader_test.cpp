// The reader core over hand-built files: both header versions, descriptors
// with an extension block, and where a walk must stop.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "indexreader/ansi_text.h"
#include "indexreader/index_reader.h"
#include "indexreader/tests/mix_test_writer.h"
#include "tests/support/temp_dir.h"

namespace {

using mix_test::Bytes;

// Copies the bytes, so a test may change or drop its own buffer afterwards.
std::unique_ptr<CIndexReader> Read(const Bytes& bytes, HRESULT* hr) {
  return ReadMixBytes(std::make_shared<MixBytes>(bytes), "test.vlmix", hr);
}

// Checks a view entry by entry against what was written, and that the number just past the last
// one gives null.
void ExpectEntries(const CIndexView& view, const std::vector<MpegMIX::MIX_INDEX_ENTRY>& expected) {
  // An assertion, so that a short view ends the check before the loop asks for entries it does not
  // have.
  ASSERT_EQ(view.GetHeader().entryCount, expected.size());
  for (uint32_t i = 0; i < expected.size(); ++i) {
    const std::unique_ptr<CEntryView> entry = view.CreateEntryView(i);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetTime(), expected[i].time) << "entry " << i;
    EXPECT_EQ(entry->GetNumber(), expected[i].number) << "entry " << i;
    EXPECT_EQ(entry->GetOffset(), expected[i].offset) << "entry " << i;
  }
  EXPECT_EQ(view.CreateEntryView(static_cast<uint32_t>(expected.size())), nullptr);
}

TEST(IndexReader, Version257FileWithOneIndexOfAHundredEntries) {
  Bytes file = mix_test::FileHeaderW(u"/media/a.m2v", u"MVOS", 1);
  const auto entries = mix_test::Entries(100);
  mix_test::AppendIndex(file, mix_test::Descriptor(), entries);
  HRESULT hr = E_UNEXPECTED;
  const auto reader = Read(file, &hr);
  ASSERT_EQ(hr, S_OK);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->GetVersion(), 257);
  // The path starts at byte 4 and takes 256 UTF-16 units, and the kind code takes 4: 4 + 512 + 8 =
  // 524.
  EXPECT_EQ(reader->GetFileHeaderSize(), 524u);
  EXPECT_EQ(reader->GetHeaderIndexCount(), 1);
  EXPECT_EQ(reader->GetMediaFileName(), u"/media/a.m2v");
  EXPECT_EQ(reader->GetMediaFileTypeCode(), u"MVOS");
  ASSERT_EQ(reader->GetIndexViewCount(), 1u);
  const auto view = reader->GetIndexView(0);
  EXPECT_EQ(view->GetDescriptorSize(), 40u);
  // 100 entries of 24 bytes.
  EXPECT_EQ(view->GetEntriesSize(), 2'400u);
  // Null stands for a descriptor without an extension block, and the length pointer may be null.
  EXPECT_EQ(view->GetExtension(nullptr), nullptr);
  ExpectEntries(*view, entries);
  EXPECT_EQ(reader->GetIndexView(1), nullptr);
}

// The literal below is split after \xDF because a hex escape takes in all the hex digits that
// follow it, and the "e" of the name is one.
TEST(IndexReader, Version256PathAndKindCodeReadAsWindows1252) {
  // "/v/café straße €.mpg" in Windows-1252.
  Bytes file = mix_test::FileHeaderA("/v/caf\xE9 stra\xDF" "e \x80.mpg", "M2PR", 1);
  mix_test::AppendIndex(file, mix_test::Descriptor(), mix_test::Entries(3));
  HRESULT hr = E_UNEXPECTED;
  const auto reader = Read(file, &hr);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->GetVersion(), 256);
  // The narrow form has one byte a character: 4 + 256 + 4 = 264.
  EXPECT_EQ(reader->GetFileHeaderSize(), 264u);
  // Byte 0x80 tells Windows-1252 from Latin-1: it must become the euro sign U+20AC, not the
  // control character U+0080.
  EXPECT_EQ(reader->GetMediaFileName(), u"/v/caf\u00E9 stra\u00DFe \u20AC.mpg");
  EXPECT_EQ(reader->GetMediaFileTypeCode(), u"M2PR");
  ASSERT_EQ(reader->GetIndexViewCount(), 1u);
  ExpectEntries(*reader->GetIndexView(0), mix_test::Entries(3));
}

TEST(IndexReader, ExtensionBlockPutsTheEntriesAfterIt) {
  Bytes file = mix_test::FileHeaderW(u"/m.ts", u"M2TR", 2);
  const Bytes extension = {1, 2, 3, 4, 5, 6, 7, 8};
  mix_test::AppendIndex(file, mix_test::Descriptor(), mix_test::Entries(4), extension);
  mix_test::AppendIndex(file, mix_test::Descriptor(), mix_test::Entries(2, 50));
  HRESULT hr = E_UNEXPECTED;
  const auto reader = Read(file, &hr);
  ASSERT_EQ(reader->GetIndexViewCount(), 2u);
  const auto view = reader->GetIndexView(0);
  EXPECT_EQ(view->GetHeader().version, 257);
  // The plain 40 bytes, a 4-byte block length and the 8 bytes of the block.
  EXPECT_EQ(view->GetDescriptorSize(), 52u);
  EXPECT_EQ(view->FirstEntry(), view->Descriptor() + 52);
  uint32_t length = 0;
  const uint8_t* block = view->GetExtension(&length);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(Bytes(block, block + length), extension);
  ExpectEntries(*view, mix_test::Entries(4));
  // The second index is found only if the walk steps over the block too; leaving it out would put
  // the next descriptor 12 bytes early.
  ExpectEntries(*reader->GetIndexView(1), mix_test::Entries(2, 50));
}

// The header announces three indexes and the third is well formed, yet it is not reached: the walk
// stops at the second and does not search on for a descriptor it knows.
TEST(IndexReader, WalkEndsAtADescriptorOfAnUnknownEntryGuid) {
  Bytes file = mix_test::FileHeaderW(u"/m.m2v", u"MVOS", 3);
  mix_test::AppendIndex(file, mix_test::Descriptor(), mix_test::Entries(2));
  mix_test::AppendIndex(file, mix_test::Descriptor(MakeGuid("{00000000-3952-4BB5-8BE9-826D48A025C8}")),
                        mix_test::Entries(2));
  mix_test::AppendIndex(file, mix_test::Descriptor(), mix_test::Entries(2));
  HRESULT hr = E_UNEXPECTED;
  const auto reader = Read(file, &hr);
  // The header's own count is reported as stored, so it can be larger than the number of views.
  EXPECT_EQ(reader->GetHeaderIndexCount(), 3);
  EXPECT_EQ(reader->GetIndexViewCount(), 1u);
}

TEST(IndexReader, EntryTypesOfBothEntryKinds) {
  Bytes file = mix_test::FileHeaderW(u"/m.m2v", u"MVOS", 2);
  const std::vector<MpegMIX::MIX_INDEX_ENTRY> entries = {
      mix_test::Entry(0, 0, "I", 0),  mix_test::Entry(0, 1, "P", 0),    mix_test::Entry(0, 2, "B", 0),
      mix_test::Entry(0, 3, "IDR", 0), mix_test::Entry(0, 4, "0", 0),   mix_test::Entry(0, 5, "IDRX", 0),
      mix_test::Entry(0, 6, "", 0),   mix_test::Entry(0, 7, "b", 0)};
  mix_test::AppendIndex(file, mix_test::Descriptor(MpegMIX::MIX_ENTRY_IPB), entries);
  mix_test::AppendIndex(file, mix_test::Descriptor(MpegMIX::MIX_ENTRY_I), entries);
  HRESULT hr = E_UNEXPECTED;
  const auto reader = Read(file, &hr);
  ASSERT_EQ(reader->GetIndexViewCount(), 2u);
  // The whole code must match, case included, so "b" and "IDRX" have no name. "IDRX" fills all
  // four bytes, which catches a comparison that stops after "IDR".
  const std::vector<const char16_t*> typed = {u"I", u"P", u"B", u"IDR", nullptr, nullptr, nullptr, nullptr};
  for (uint32_t i = 0; i < entries.size(); ++i) {
    const char16_t* ipb = reader->GetIndexView(0)->CreateEntryView(i)->GetTypeCode();
    const char16_t* expected = typed[i];
    // A u16string cannot be built from a null pointer, so null is turned into a text that no type
    // code has.
    EXPECT_EQ(ipb ? std::u16string(ipb) : u"(null)", expected ? std::u16string(expected) : u"(null)") << i;
    // In an index of the access point kind the stored code is not consulted: even "P" and the
    // empty code read as "I".
    EXPECT_EQ(std::u16string(reader->GetIndexView(1)->CreateEntryView(i)->GetTypeCode()), u"I") << i;
  }
}

// A file of two descriptors (2 and 3 entries) cut after every byte: the
// reader opens once the header is whole, and has exactly the indexes whose
// entries are all there.
TEST(IndexReader, TruncatedFileHasExactlyTheIndexesThatFit) {
  for (bool wide : {true, false}) {
    Bytes file = wide ? mix_test::FileHeaderW(u"/m.m2v", u"MVOS", 2) : mix_test::FileHeaderA("/m.m2v", "MVOS", 2);
    const size_t header = file.size();
    mix_test::AppendIndex(file, mix_test::Descriptor(), mix_test::Entries(2));
    // In the wide form the header ends at 524, the first index at 524 + 40 + 2 * 24 = 612, and the
    // second, with its 2-byte block, at 612 + 40 + 4 + 2 + 3 * 24 = 730. In the narrow form each
    // of these is 260 less.
    const size_t firstEnd = file.size();
    mix_test::AppendIndex(file, mix_test::Descriptor(), mix_test::Entries(3), Bytes{9, 9});
    for (size_t length = 0; length <= file.size(); ++length) {
      HRESULT hr = E_UNEXPECTED;
      // Each prefix is a buffer of its own, so the rest of the file is not there to hide a read
      // past the end.
      const auto reader = Read(Bytes(file.begin(), file.begin() + static_cast<long>(length)), &hr);
      if (length < header) {
        EXPECT_EQ(reader, nullptr) << length;
        EXPECT_EQ(hr, E_FAIL) << length;
        continue;
      }
      ASSERT_NE(reader, nullptr) << length;
      // An index counts once its last entry is whole. In the wide form, lengths 524 to 611 give no
      // view, 612 to 729 give one, and 730 gives two.
      const size_t expected = length == file.size() ? 2 : length >= firstEnd ? 1 : 0;
      ASSERT_EQ(reader->GetIndexViewCount(), expected) << (wide ? "257 " : "256 ") << length;
      for (size_t i = 0; i < expected; ++i) {
        const auto view = reader->GetIndexView(i);
        EXPECT_LE(view->FirstEntry() + view->GetEntriesSize(), reader->GetBase() + length);
      }
    }
  }
}

struct CorruptCase {
  const char* name;
  // Changes a valid file of one v257 descriptor with an 8-byte extension
  // and 5 entries, header at 0, descriptor at 524.
  void (*corrupt)(Bytes& file);
  // When false, the two expectations below are not looked at.
  bool opens;
  size_t views;
  std::u16string mediaName;
};

class CorruptedIndexFile : public testing::TestWithParam<CorruptCase> {};

// A damaged header refuses the file, while a damaged index merely ends the walk: the reader still
// opens, with no views and with its media name.
TEST_P(CorruptedIndexFile, IsReadOnlyAsFarAsItHolds) {
  Bytes file = mix_test::FileHeaderW(u"/m.m2v", u"MVOS", 1);
  mix_test::AppendIndex(file, mix_test::Descriptor(), mix_test::Entries(5), Bytes(8, 0xEE));
  GetParam().corrupt(file);
  HRESULT hr = E_UNEXPECTED;
  const auto reader = Read(file, &hr);
  if (!GetParam().opens) {
    EXPECT_EQ(reader, nullptr);
    EXPECT_EQ(hr, E_FAIL);
    return;
  }
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->GetIndexViewCount(), GetParam().views);
  EXPECT_EQ(reader->GetMediaFileName(), GetParam().mediaName);
}

// Offsets count from the descriptor at 524: the entry count is at 36 and the block length at 40. A
// count of 6 needs 144 bytes where 120 are left. The block length 0xFFFFFFF0 plus the 44 bytes
// before the block would wrap to 28 in 32 bits and seem to fit, so the sum has to be made in a
// wider type. Cutting the file at 524 + 42 leaves half of the length field.
INSTANTIATE_TEST_SUITE_P(
    Variants, CorruptedIndexFile,
    testing::Values(
        CorruptCase{"Intact", [](Bytes&) {}, true, 1, u"/m.m2v"},
        CorruptCase{"EntryCountAllOnes", [](Bytes& f) { mix_test::PutU32(f, 524 + 36, 0xFFFFFFFF); }, true, 0,
                    u"/m.m2v"},
        CorruptCase{"EntryCountOneTooMany", [](Bytes& f) { mix_test::PutU32(f, 524 + 36, 6); }, true, 0, u"/m.m2v"},
        CorruptCase{"ExtensionLengthNearFourGigabytes", [](Bytes& f) { mix_test::PutU32(f, 524 + 40, 0xFFFFFFF0); },
                    true, 0, u"/m.m2v"},
        CorruptCase{"ExtensionLengthCutShort", [](Bytes& f) { f.resize(524 + 42); }, true, 0, u"/m.m2v"},
        CorruptCase{"DescriptorVersionUnknown", [](Bytes& f) { mix_test::PutU16(f, 524, 0x0102); }, true, 0,
                    u"/m.m2v"},
        CorruptCase{"HeaderVersionGarbage", [](Bytes& f) { mix_test::PutU16(f, 0, 0x7A7A); }, false, 0, u""},
        CorruptCase{"HeaderVersionOfTheOtherPlace", [](Bytes& f) { mix_test::PutU16(f, 0, 0x0100); }, false, 0,
                    u""},
        CorruptCase{"HeaderOnlyPartlyThere", [](Bytes& f) { f.resize(523); }, false, 0, u""},
        CorruptCase{"PathWithoutTerminator",
                    [](Bytes& f) {
                      // Fills bytes 4 to 515, the whole path field, with no terminator. The name
                      // must end at 256 characters and not run on into the kind code at 516.
                      for (size_t i = 0; i < 256; ++i) mix_test::PutU16(f, 4 + 2 * i, u'a');
                    },
                    true, 1,
                    std::u16string(256, u'a')},
        CorruptCase{"EmptyFile", [](Bytes& f) { f.clear(); }, false, 0, u""}),
    [](const testing::TestParamInfo<CorruptCase>& info) { return std::string(info.param.name); });

// The narrow counterpart of PathWithoutTerminator. It also shows that a header announcing no
// indexes is enough to open a file.
TEST(IndexReader, Version256PathOfAll256BytesStopsBeforeTheKindCode) {
  Bytes file = mix_test::FileHeaderA(std::string(256, 'x'), "M2TR", 0);
  HRESULT hr = E_UNEXPECTED;
  const auto reader = Read(file, &hr);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->GetMediaFileName(), std::u16string(256, u'x'));
  EXPECT_EQ(reader->GetMediaFileTypeCode(), u"M2TR");
}

// A view shares ownership of the bytes it reads, so closing and then destroying the reader must
// leave it usable, while the closed reader itself answers null.
TEST(IndexReader, ViewsOutliveTheirReader) {
  Bytes file = mix_test::FileHeaderW(u"/m.m2v", u"MVOS", 1);
  mix_test::AppendIndex(file, mix_test::Descriptor(), mix_test::Entries(3));
  HRESULT hr = E_UNEXPECTED;
  auto reader = Read(file, &hr);
  const auto view = reader->GetIndexView(0);
  reader->Close();
  EXPECT_EQ(reader->GetIndexView(0), nullptr);
  EXPECT_EQ(reader->PointerAt(0), nullptr);
  reader.reset();
  ExpectEntries(*view, mix_test::Entries(3));
}

TEST(Windows1252, EveryByteHasItsCharacter) {
  std::string all;
  // Starts at 1 because ToWide stops at a zero byte; byte b is therefore found at position b - 1
  // below.
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::u16string wide = ToWide(all.data(), all.size());
  ASSERT_EQ(wide.size(), 255u);
  EXPECT_EQ(wide[0x41 - 1], u'A');
  EXPECT_EQ(wide[0x80 - 1], u'\u20AC');
  // Windows-1252 assigns no character to 0x81, and such a byte passes through as the control
  // character of the same number.
  EXPECT_EQ(wide[0x81 - 1], u'\u0081');
  EXPECT_EQ(wide[0x9F - 1], u'\u0178');
  EXPECT_EQ(wide[0xA0 - 1], u'\u00A0');
  EXPECT_EQ(wide[0xFF - 1], u'\u00FF');
  // Text ends at the first zero byte or at the given length, whichever comes first; the next line
  // covers the other end.
  EXPECT_EQ(ToWide("ab\0cd", 5), u"ab");
  EXPECT_EQ(ToWide("abcd", 2), u"ab");
}

// make puts what the case needs into the folder and returns the path to open.
struct OpenCase {
  const char* name;
  std::string (*make)(const test_support::TempDir& dir);
  HRESULT expected;
};

class OpenMixFileFails : public testing::TestWithParam<OpenCase> {};

TEST_P(OpenMixFileFails, WithTheFileError) {
  test_support::TempDir dir;
  // Starts as success, so a failure that forgets to set the result is caught.
  HRESULT hr = S_OK;
  EXPECT_EQ(OpenMixFile(GetParam().make(dir), &hr), nullptr);
  EXPECT_EQ(hr, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Files, OpenMixFileFails,
    testing::Values(
        OpenCase{"Missing", [](const test_support::TempDir& d) { return d.File("none.vlmix"); },
                 HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
        OpenCase{"Folder", [](const test_support::TempDir& d) { return d.Path(); },
                 HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)},
        OpenCase{"Fifo",
                 [](const test_support::TempDir& d) {
                   // No one writes to this pipe, so an open or a read that waited for a writer
                   // would hang the test.
                   mkfifo(d.File("fifo").c_str(), 0600);
                   return d.File("fifo");
                 },
                 HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)},
        OpenCase{"NotAnIndex",
                 [](const test_support::TempDir& d) {
                   // 4096 bytes are more than either header needs, so the refusal comes from the
                   // content and not from the length.
                   mix_test::WriteFile(d.File("x.m2v"), mix_test::Bytes(4096, 0x47));
                   return d.File("x.m2v");
                 },
                 E_FAIL}),
    [](const testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.name); });

TEST(OpenMixFile, UnreadableFileIsAccessDenied) {
  // The superuser reads a file whatever its mode, so the open below would succeed.
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  test_support::TempDir dir;
  Bytes file = mix_test::FileHeaderW(u"/m.m2v", u"MVOS", 0);
  mix_test::WriteFile(dir.File("x.vlmix"), file);
  chmod(dir.File("x.vlmix").c_str(), 0);
  HRESULT hr = S_OK;
  EXPECT_EQ(OpenMixFile(dir.File("x.vlmix"), &hr), nullptr);
  EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
}

// An index builder holds its file locked until it has written it whole.
TEST(OpenMixFile, FileLockedByItsWriterIsASharingViolation) {
  test_support::TempDir dir;
  mix_test::WriteFile(dir.File("x.vlmix"), mix_test::FileHeaderW(u"/m.m2v", u"MVOS", 0));
  const int writer = open(dir.File("x.vlmix").c_str(), O_RDWR);
  // A flock lock belongs to the open file description and not to the process, so the separate open
  // inside OpenMixFile meets it even though both run in this test.
  ASSERT_EQ(flock(writer, LOCK_EX), 0);
  HRESULT hr = S_OK;
  EXPECT_EQ(OpenMixFile(dir.File("x.vlmix"), &hr), nullptr);
  EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION));
  // Closes the one descriptor that holds the lock, which releases it; the same file must then
  // open.
  close(writer);
  EXPECT_NE(OpenMixFile(dir.File("x.vlmix"), &hr), nullptr);
}

TEST(OpenMixFile, ReadsTheFileOnceAndKeepsItsName) {
  test_support::TempDir dir;
  Bytes file = mix_test::FileHeaderW(u"/m.m2v", u"MVOS", 1);
  mix_test::AppendIndex(file, mix_test::Descriptor(), mix_test::Entries(2));
  mix_test::WriteFile(dir.File("x.vlmix"), file);
  HRESULT hr = E_UNEXPECTED;
  const auto reader = OpenMixFile(dir.File("x.vlmix"), &hr);
  ASSERT_EQ(hr, S_OK);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->GetIndexFileName(), dir.File("x.vlmix"));
  // Changing the file afterwards changes nothing that was read.
  mix_test::WriteFile(dir.File("x.vlmix"), Bytes(10, 0));
  // Read from memory: the file on disk is by now 10 zero bytes, too short even for a header.
  ExpectEntries(*reader->GetIndexView(0), mix_test::Entries(2));
}

}  // namespace
