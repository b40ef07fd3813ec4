// Merging the indexes of a second file into a first.

#include <gtest/gtest.h>

#include "indexreader/index_reader.h"
#include "indexreader/tests/mix_test_writer.h"

namespace {

using mix_test::Bytes;

// What to write for one index of a source file. With extension left at 0, the index gets no
// extension block at all.
struct IndexShape {
  uint16_t pid;
  size_t entries;
  GUID guid = MpegMIX::MIX_ENTRY_IPB;
  size_t extension = 0;  // bytes of a version-257 extension block
};

// A run of entries of one source index: the number of the first and the count.
struct Segment {
  int32_t first;
  size_t count;
};

// An index expected after the merge: its segments lie one after the other, in this order.
struct MergedShape {
  uint16_t pid;
  std::vector<Segment> segments;
};

// Entries of index k of the first file are numbered from 1000 k, of the
// second from 100000 + 1000 k, so every merged entry tells where it came from.
Bytes MakeFile(const std::vector<IndexShape>& indexes, int32_t base, bool wide = true) {
  Bytes file = wide ? mix_test::FileHeaderW(u"/m.ts", u"M2TR", static_cast<uint16_t>(indexes.size()))
                    : mix_test::FileHeaderA("/m.ts", "M2TR", static_cast<uint16_t>(indexes.size()));
  for (size_t k = 0; k < indexes.size(); ++k) {
    MpegMIX::MIX_INDEX_HEADER header = mix_test::Descriptor(indexes[k].guid);
    header.flags = 7;
    header.programNumber = 1;
    header.pid = indexes[k].pid;
    header.streamId = 0xE0;
    // Index 1 of the second file starts at 100000 + 1000 = 101000. An index of more than 1000
    // entries would run into the numbers of the next one.
    const auto entries = mix_test::Entries(indexes[k].entries, base + 1000 * static_cast<int32_t>(k));
    if (indexes[k].extension) {
      mix_test::AppendIndex(file, header, entries, Bytes(indexes[k].extension, 0xAB));
    } else {
      mix_test::AppendIndex(file, header, entries);
    }
  }
  return file;
}

std::unique_ptr<CIndexReader> Read(const Bytes& bytes) {
  HRESULT hr = E_UNEXPECTED;
  auto reader = ReadMixBytes(std::make_shared<MixBytes>(bytes), "m.vlmix", &hr);
  EXPECT_EQ(hr, S_OK);
  return reader;
}

// Two source files, and the indexes expected in order once the second is merged into the first.
struct MergeCase {
  const char* name;
  std::vector<IndexShape> first, second;
  std::vector<MergedShape> merged;
};

class IndexMerge : public testing::TestWithParam<MergeCase> {};

TEST_P(IndexMerge, JoinsIndexesOfOneStreamAndAppendsTheOthers) {
  const MergeCase& c = GetParam();
  for (bool wide : {true, false}) {
    // The file merged into comes with either header form and the file taken in with the wide one,
    // so a merge across the two forms is covered.
    const auto reader = Read(MakeFile(c.first, 0, wide));
    const auto other = Read(MakeFile(c.second, 100'000));
    ASSERT_EQ(reader->Merge(*other), S_OK);
    EXPECT_EQ(reader->GetHeaderIndexCount(), c.merged.size());
    // An assertion, since the loop below uses a view for each expected index.
    ASSERT_EQ(reader->GetIndexViewCount(), c.merged.size());
    uint64_t end = reader->GetFileHeaderSize();
    for (size_t k = 0; k < c.merged.size(); ++k) {
      const auto view = reader->GetIndexView(k);
      const MpegMIX::MIX_INDEX_HEADER& header = view->GetHeader();
      // The merged descriptor has this version even where both sources were written with extension
      // blocks.
      EXPECT_EQ(header.version, MpegMIX::MIX_INDEX_HEADER::kVersion);
      EXPECT_EQ(header.pid, c.merged[k].pid);
      EXPECT_EQ(header.flags, 7);
      // Runs on across the segments, which fixes their order: in TenAndFive, entries 0 to 9 carry
      // the numbers 0 to 9, and entries 10 to 14 carry 100000 to 100004.
      uint32_t i = 0;
      for (const Segment& segment : c.merged[k].segments) {
        const auto expected = mix_test::Entries(segment.count, segment.first);
        for (const MpegMIX::MIX_INDEX_ENTRY& entry : expected) {
          const auto got = view->CreateEntryView(i++);
          ASSERT_NE(got, nullptr) << "index " << k << " entry " << i - 1;
          EXPECT_EQ(got->GetNumber(), entry.number);
          EXPECT_EQ(got->GetTime(), entry.time);
          EXPECT_EQ(got->GetOffset(), entry.offset);
        }
      }
      // Catches entries past the expected ones, which the loop above does not look for.
      EXPECT_EQ(header.entryCount, i);
      end += view->GetDescriptorSize() + view->GetEntriesSize();
    }
    // Header, descriptors and entries add up to the whole size, so the merge leaves no gaps and no
    // trailing bytes.
    EXPECT_EQ(end, reader->GetSize());
  }
}

const GUID kI = MpegMIX::MIX_ENTRY_I;

// Together the cases fix how indexes pair. An equal pid goes first: in SecondHasAnotherStream,
// 0x200 comes earlier in the second file but does not take the place of 0x100. Without an equal
// pid, an index joins one of the same entry kind that is still free, and the result keeps the
// first file's pid. What finds no partner is appended, as is an index of another entry kind even
// when the pids agree.
INSTANTIATE_TEST_SUITE_P(
    Pairs, IndexMerge,
    testing::Values(
        MergeCase{"TenAndFive", {{0x100, 10}}, {{0x100, 5}}, {{0x100, {{0, 10}, {100'000, 5}}}}},
        MergeCase{"SecondHasAnotherStream",
                  {{0x100, 3}},
                  {{0x200, 2}, {0x100, 4}},
                  {{0x100, {{0, 3}, {101'000, 4}}}, {0x200, {{100'000, 2}}}}},
        MergeCase{"SameStreamUnderAnotherPid", {{0x100, 3}}, {{0x101, 2}}, {{0x100, {{0, 3}, {100'000, 2}}}}},
        MergeCase{"FirstHasMoreIndexes",
                  {{0x100, 3}, {0x200, 2}},
                  {{0x300, 4}},
                  {{0x100, {{0, 3}, {100'000, 4}}}, {0x200, {{1000, 2}}}}},
        MergeCase{"SecondHasMoreIndexes",
                  {{0x100, 3}},
                  {{0x300, 4}, {0x400, 1}},
                  {{0x100, {{0, 3}, {100'000, 4}}}, {0x400, {{101'000, 1}}}}},
        MergeCase{"ExtensionsAreDropped",
                  {{0x100, 3, MpegMIX::MIX_ENTRY_IPB, 8}},
                  {{0x100, 2, MpegMIX::MIX_ENTRY_IPB, 12}},
                  {{0x100, {{0, 3}, {100'000, 2}}}}},
        MergeCase{"OtherEntryKindIsNotJoined", {{0x100, 3}}, {{0x100, 2, kI}}, {{0x100, {{0, 3}}}, {0x100, {{100'000, 2}}}}},
        MergeCase{"EmptyIndexes", {{0x100, 0}}, {{0x100, 0}}, {{0x100, {}}}},
        MergeCase{"NothingToTakeIn", {{0x100, 2}}, {}, {{0x100, {{0, 2}}}}}),
    [](const testing::TestParamInfo<MergeCase>& info) { return std::string(info.param.name); });

// The second file's entries keep their stored picture types, so the merged
// index of access points reads "I" and the stored codes are not lost.
TEST(IndexMerge, EntriesAreCopiedWithTheirStoredTypes) {
  const auto reader = Read(MakeFile({{0x100, 2, kI}}, 0));
  const auto other = Read(MakeFile({{0x100, 4, kI}}, 100'000));
  ASSERT_EQ(reader->Merge(*other), S_OK);
  ASSERT_EQ(reader->GetIndexViewCount(), 1u);
  const auto view = reader->GetIndexView(0);
  const auto stored = mix_test::Entries(4, 100'000);
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(std::u16string(view->CreateEntryView(2 + i)->GetTypeCode()), u"I");
    // An entry is 24 bytes with its type code at byte 12, and two entries of the first file come
    // before these, so for i = 0 the code lies at 2 * 24 + 12 = 60. The raw bytes are compared
    // because GetTypeCode says "I" whatever is stored.
    const uint8_t* code = view->FirstEntry() + (2 + i) * 24 + 12;
    // The length is capped at 4 because a code that fills its field has no terminator.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(code), strnlen(reinterpret_cast<const char*>(code), 4)),
              std::string(stored[i].typeCode.data(), strnlen(stored[i].typeCode.data(), 4)));
  }
}

TEST(IndexMerge, ViewsTakenBeforeTheMergeStillReadTheOldData) {
  const auto reader = Read(MakeFile({{0x100, 2}}, 0));
  const auto before = reader->GetIndexView(0);
  // The second reader is a temporary that is gone after this statement; the merged index of 2 + 3
  // entries is read without it below.
  ASSERT_EQ(reader->Merge(*Read(MakeFile({{0x100, 3}}, 100'000))), S_OK);
  EXPECT_EQ(before->GetHeader().entryCount, 2u);
  EXPECT_EQ(before->CreateEntryView(1)->GetNumber(), 1);
  EXPECT_EQ(reader->GetIndexView(0)->GetHeader().entryCount, 5u);
}

}  // namespace
