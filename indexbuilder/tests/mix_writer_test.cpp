// The MIX writer: the exact bytes of a written index, the stored media
// path, and write failures.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "indexbuilder/index_file.h"
#include "indexbuilder/sequence_base.h"
#include "indexbuilder/tests/index_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace {

// A builder that writes entries it is handed.
class FixedBuilder : public CSequenceBase {
 public:
  // Fills the base class's entries_ directly, so no stream has to be analyzed. emptyTypeCode
  // clears the descriptor's type code, which otherwise keeps the default "IPB".
  FixedBuilder(const SPL::StreamID& id, std::vector<UnitEntry> entries, bool emptyTypeCode)
      : CSequenceBase(id) {
    entries_ = std::move(entries);
    if (emptyTypeCode) header_.typeCode = {};
  }
  HRESULT WriteIndex(CIndexFile& file) override { return WriteEntries(file); }
};

// The file header goes first and announces one descriptor, the one the builder then writes. If the
// header fails, the builder is not called and the header's error is returned.
HRESULT WriteIndexFile(CIndexFile& file, const std::string& media, FixedBuilder& builder) {
  HRESULT hr = file.WriteFileHeader(media, "MVOS", 1);
  return FAILED(hr) ? hr : builder.WriteIndex(file);
}

std::vector<uint8_t> Bytes(std::initializer_list<int> list) {
  std::vector<uint8_t> out;
  for (int b : list) out.push_back(static_cast<uint8_t>(b));
  return out;
}

// The entries are given in coding order (numbers 0, 2, 1) and must be written in that order, not
// sorted by number or time.
TEST(MixWriter, ThreePictureH264IndexMatchesTheLayoutByteForByte) {
  test_support::TempDir dir;
  CIndexFile file;
  ASSERT_EQ(file.Open(dir.File("a.vlmix")), S_OK);
  FixedBuilder builder(SPL::StreamID{},
                       {UnitEntry{0, kMissingTime, 0, 0, Entry_IDR}, UnitEntry{800'000, kMissingTime, 2, 1234, Entry_P},
                        UnitEntry{400'000, kMissingTime, 1, 2345, Entry_B}},
                       true);
  ASSERT_EQ(WriteIndexFile(file, "/data/a.264", builder), S_OK);
  file.Close();

  // The file is 636 bytes: 524 of file header, 40 of descriptor and 3 entries of 24. Starting from
  // zeros means every byte not set below, such as the rest of the path field, must be written as
  // zero.
  std::vector<uint8_t> expected(636, 0);
  auto put = [&expected](size_t at, const std::vector<uint8_t>& bytes) {
    std::copy(bytes.begin(), bytes.end(), expected.begin() + static_cast<long>(at));
  };
  put(0x000, Bytes({0x01, 0x01, 0x01, 0x00}));
  const std::string path = "/data/a.264";
  // The path is ASCII, so each character fills the low byte of a little-endian UTF-16 unit and the
  // high byte stays zero.
  for (size_t i = 0; i < path.size(); ++i) expected[4 + 2 * i] = static_cast<uint8_t>(path[i]);
  put(0x204, Bytes({0x4D, 0, 0x56, 0, 0x4F, 0, 0x53, 0}));
  put(0x20C, Bytes({0x00, 0x01, 0x00, 0x00, 0x79, 0x4B, 0xEC, 0xE6, 0x52, 0x39, 0xB5, 0x4B, 0x8B, 0xE9, 0x82, 0x6D,
                    0x48, 0xA0, 0x25, 0xC8}));
  // The entry count, the last four bytes of the descriptor: 0x230 + 4 = 0x234, where the entries
  // begin.
  put(0x230, Bytes({0x03, 0, 0, 0}));
  // Time, number and offset of the first entry are all 0, so only its type code, 12 bytes in,
  // needs setting.
  put(0x234 + 12, Bytes({0x49, 0x44, 0x52, 0x00}));
  // An entry is time (8 bytes), number (4), type code (4) and offset (8), little-endian. Here
  // 800'000 is 0x0C3500 and the offset 1234 is 0x04D2. The kMissingTime given to UnitEntry has no
  // place in the record.
  put(0x24C, Bytes({0x00, 0x35, 0x0C, 0, 0, 0, 0, 0, 0x02, 0, 0, 0, 0x50, 0, 0, 0, 0xD2, 0x04}));
  put(0x264, Bytes({0x80, 0x1A, 0x06, 0, 0, 0, 0, 0, 0x01, 0, 0, 0, 0x42, 0, 0, 0, 0x29, 0x09}));
  EXPECT_EQ(test_support::ReadFileBytes(dir.File("a.vlmix")), expected);
}

// With no entries the file still holds 524 + 40 = 564 bytes, and the descriptor reports a count of
// 0.
TEST(MixWriter, IndexWithoutEntriesKeepsItsDescriptor) {
  test_support::TempDir dir;
  CIndexFile file;
  ASSERT_EQ(file.Open(dir.File("empty.vlmix")), S_OK);
  FixedBuilder builder(SPL::StreamID{}, {}, false);
  ASSERT_EQ(WriteIndexFile(file, "/m.m2v", builder), S_OK);
  file.Close();
  const std::vector<uint8_t> bytes = test_support::ReadFileBytes(dir.File("empty.vlmix"));
  ASSERT_EQ(bytes.size(), 564u);
  const index_test::MixFile mix = index_test::ParseMix(bytes);
  ASSERT_TRUE(mix.wellFormed);
  ASSERT_EQ(mix.descriptors.size(), 1u);
  EXPECT_EQ(mix.descriptors[0].entryCount, 0u);
  EXPECT_EQ(mix.descriptors[0].entryGuid, MpegMIX::MIX_ENTRY_IPB);
  EXPECT_EQ(mix.descriptors[0].typeCode, (std::array<char, 4>{'I', 'P', 'B', 0}));
}

struct IdCase {
  const char* name;
  SPL::StreamID id;
  uint8_t flags;
  uint16_t program, pid, streamId, subStreamId;
};

class DescriptorIdentity : public testing::TestWithParam<IdCase> {};

// The header is built from the StreamID alone, so this needs neither a file nor a builder.
TEST_P(DescriptorIdentity, FlagsAndNumbersComeFromTheStream) {
  const IdCase& c = GetParam();
  const CIndexHeader header(c.id);
  EXPECT_EQ(header.flags, c.flags);
  EXPECT_EQ(header.programNumber, c.program);
  EXPECT_EQ(header.pid, c.pid);
  EXPECT_EQ(header.streamId, c.streamId);
  EXPECT_EQ(header.subStreamId, c.subStreamId);
}

// The flags tell which numbers are set: 4 goes with the stream id, 8 with the sub-stream id, and 1
// and 2 come together with programme and PID. A transport sub-stream thus has 1 + 2 + 4 + 8 = 15.
// Its programme 0x10001 is stored as 1, since the field keeps only 16 bits.
INSTANTIATE_TEST_SUITE_P(
    Streams, DescriptorIdentity,
    testing::Values(IdCase{"Elementary", SPL::StreamID{}, 0, 0, 0, 0, 0},
                    IdCase{"ProgramStreamVideo", SPL::StreamID(0, 0xE0, 0, 0, false), 4, 0, 0, 0xE0, 0},
                    IdCase{"ProgramStreamSubStream", SPL::StreamID(0, 0xBD, 0x80, 0, false), 12, 0, 0, 0xBD, 0x80},
                    IdCase{"TransportStream", SPL::StreamID(1, 0xE0, 0, 0x100, true), 7, 1, 0x100, 0xE0, 0},
                    IdCase{"TransportSubStream", SPL::StreamID(0x10001, 0xBD, 0xA0, 0x1FFF, true), 15, 1, 0x1FFF, 0xBD,
                           0xA0}),
    [](const testing::TestParamInfo<IdCase>& info) { return std::string(info.param.name); });

struct PathCase {
  const char* name;
  // Length of the path in UTF-16 units, without the terminator.
  size_t units;
  HRESULT result;
};

class StoredMediaPath : public testing::TestWithParam<PathCase> {};

// The limit counts UTF-16 units, not UTF-8 bytes: the longest path that fits, "/" and 254 times
// "é", is 509 bytes in UTF-8 but 255 units, which leaves one of the 256 for the terminator.
TEST_P(StoredMediaPath, FitsWithItsTerminatorOrIsRefused) {
  test_support::TempDir dir;
  CIndexFile file;
  ASSERT_EQ(file.Open(dir.File("p.vlmix")), S_OK);
  // "/" and then "é" (one UTF-16 unit each, two bytes in UTF-8).
  std::string path = "/";
  for (size_t i = 1; i < GetParam().units; ++i) path += "\xC3\xA9";
  ASSERT_EQ(file.WriteFileHeader(path, "MVOS", 0), GetParam().result);
  file.Close();
  const std::vector<uint8_t> bytes = test_support::ReadFileBytes(dir.File("p.vlmix"));
  if (FAILED(GetParam().result)) {
    // A path that is too long is refused before anything is written, so the file stays empty.
    EXPECT_TRUE(bytes.empty());
    return;
  }
  // The file header alone, as no descriptor was announced or written.
  ASSERT_EQ(bytes.size(), 524u);
  const MpegMIX::MIX_FILE_HEADER_W header = MpegMIX::LoadFileHeaderW(bytes.data());
  EXPECT_EQ(index_test::StoredPath(header), path);
  EXPECT_EQ(header.mediaPath[255], 0);
}

INSTANTIATE_TEST_SUITE_P(Lengths, StoredMediaPath,
                         testing::Values(PathCase{"Units255", 255, S_OK},
                                         PathCase{"Units256", 256, HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE)},
                                         PathCase{"Units4000", 4000, HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE)}),
                         [](const testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

// From a/b one step up leads to a, hence "../c/y.m2v". The test never creates a/c or the media
// file; only the folder of the index has to exist.
TEST(StoredMediaPath, RelativeModeStoresThePathFromTheIndexFolder) {
  test_support::TempDir dir;
  std::filesystem::create_directories(dir.Path() + "/a/b");
  CIndexFile file;
  ASSERT_EQ(file.Open(dir.Path() + "/a/b/x.vlmix"), S_OK);
  // Has to come before WriteFileHeader, which is the call that stores the path.
  file.SetSaveRelativePath(true);
  ASSERT_EQ(file.WriteFileHeader(dir.Path() + "/a/c/y.m2v", "MVOS", 0), S_OK);
  file.Close();
  const std::vector<uint8_t> bytes = test_support::ReadFileBytes(dir.Path() + "/a/b/x.vlmix");
  ASSERT_EQ(bytes.size(), 524u);
  EXPECT_EQ(index_test::StoredPath(MpegMIX::LoadFileHeaderW(bytes.data())), "../c/y.m2v");
}

// The whole index would take 524 + 40 + 10 * 24 = 804 bytes. Room for 600 ends 36 bytes into the
// entries, in the middle of the second one. The exact size of 600 also shows that the writer
// carried on after each short write, and that the partial file is not removed on failure.
TEST(MixWriter, FullDiskFailsWithDiskFullAndLeavesAShortFile) {
  test_support::TempDir dir;
  index_test::FullDiskIndexFile file(600);
  ASSERT_EQ(file.Open(dir.File("full.vlmix")), S_OK);
  FixedBuilder builder(SPL::StreamID{}, std::vector<UnitEntry>(10, UnitEntry{}), false);
  EXPECT_EQ(WriteIndexFile(file, "/m.m2v", builder), HRESULT_FROM_WIN32(ERROR_DISK_FULL));
  file.Close();
  EXPECT_EQ(test_support::ReadFileBytes(dir.File("full.vlmix")).size(), 600u);
}

// Both writers live in one process, so the hold must tell two open files apart, not just two
// processes. Closing the first releases it, and the second object can be opened after its failed
// attempt.
TEST(MixWriter, FileHeldByAnotherWriterCannotBeOpened) {
  test_support::TempDir dir;
  CIndexFile first, second;
  ASSERT_EQ(first.Open(dir.File("held.vlmix")), S_OK);
  EXPECT_EQ(second.Open(dir.File("held.vlmix")), HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION));
  first.Close();
  EXPECT_EQ(second.Open(dir.File("held.vlmix")), S_OK);
}

// A failed Open must leave the object closed, not half open.
TEST(MixWriter, FolderIsNoIndexFile) {
  test_support::TempDir dir;
  CIndexFile file;
  EXPECT_TRUE(FAILED(file.Open(dir.Path())));
  EXPECT_FALSE(file.IsOpen());
}

}  // namespace
