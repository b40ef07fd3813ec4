/*
 * Runs the analyzer over a media file and turns the index it writes into structures a test can
 * compare. IndexFile drives the analyzer, ReadMix loads the written file and ParseMix takes it
 * apart. IndexBytes and ExpectIndexedEntries chain these steps for a stream held in memory, which
 * first goes into a temporary file; the latter also checks the result. FullDiskIndexFile stands
 * apart and makes writes fail once a set number of bytes is used up.
 */
#include "indexbuilder/tests/index_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fstream>

#include "platform/text/utf.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace index_test {

// Each early return hands back what was read so far with wellFormed still false, so callers check
// that flag before they rely on the lists.
MixFile ParseMix(const std::vector<uint8_t>& bytes) {
  MixFile mix;
  if (bytes.size() < MpegMIX::MIX_FILE_HEADER_W::kSize) return mix;
  mix.header = MpegMIX::LoadFileHeaderW(bytes.data());
  size_t at = MpegMIX::MIX_FILE_HEADER_W::kSize;
  for (uint16_t d = 0; d < mix.header.indexCount; ++d) {
    if (bytes.size() - at < MpegMIX::MIX_INDEX_HEADER::kSize) return mix;
    mix.descriptors.push_back(MpegMIX::LoadIndexHeader(bytes.data() + at));
    at += MpegMIX::MIX_INDEX_HEADER::kSize;
    const uint64_t count = mix.descriptors.back().entryCount;
    // Dividing the bytes left, instead of multiplying the count, keeps a huge entryCount from
    // overflowing. With 24-byte entries and 71 bytes left, 71 / 24 = 2, so a count of 3 ends the
    // parse.
    if ((bytes.size() - at) / MpegMIX::MIX_INDEX_ENTRY::kSize < count) return mix;
    for (uint64_t i = 0; i < count; ++i, at += MpegMIX::MIX_INDEX_ENTRY::kSize)
      mix.entries.push_back(MpegMIX::LoadIndexEntry(bytes.data() + at));
  }
  // Bytes left over after the last entry also make the file not well formed.
  mix.wellFormed = at == bytes.size() && mix.header.version == MpegMIX::MIX_FILE_HEADER_W::kVersion;
  return mix;
}

MixFile ReadMix(const std::string& path) { return ParseMix(test_support::ReadFileBytes(path)); }

std::string StoredPath(const MpegMIX::MIX_FILE_HEADER_W& header) {
  std::u16string units;
  for (char16_t u : header.mediaPath) {
    if (u == 0) break;
    units.push_back(u);
  }
  return Utf16ToUtf8(units);
}

std::string TypeText(const MpegMIX::MIX_INDEX_ENTRY& entry) {
  std::string text;
  for (char c : entry.typeCode) {
    if (c == 0) break;
    text.push_back(c);
  }
  return text;
}

HRESULT IndexFile(CAnalizer& analyzer, const std::string& media, const std::string& index) {
  HRESULT hr = analyzer.OpenMediaFile(media);
  if (FAILED(hr)) return hr;
  hr = analyzer.OpenIndexFile(index);
  if (FAILED(hr)) return hr;
  while (analyzer.Step() == 0) {
  }
  return analyzer.GetStatus();
}

long FullDiskIndexFile::WriteSome(int fd, const void* data, size_t size) {
  if (room_ == 0) {
    errno = ENOSPC;
    return -1;
  }
  // A caller has to go on after a short write. With room for 10 bytes, a 24-byte write takes 7,
  // then 3, then fails with ENOSPC.
  const size_t n = std::min({size, room_, size_t{7}});
  room_ -= n;
  return CIndexFile::WriteSome(fd, data, n);
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

IndexedBytes IndexBytes(const std::vector<uint8_t>& bytes, const std::string& extension) {
  // Declared before the analyzer, so the analyzer is destroyed first, while the directory object
  // still exists.
  test_support::TempDir dir;
  const std::string media = dir.File("s" + extension), index = dir.File("s.vlmix");
  WriteFileBytes(media, bytes);
  CAnalizer analyzer;
  IndexedBytes out;
  out.status = IndexFile(analyzer, media, index);
  out.mix = ReadMix(index);
  return out;
}

void ExpectIndexedEntries(const std::vector<uint8_t>& bytes, const std::string& extension, const char* kind,
                          const std::vector<int64_t>& opens, const std::vector<ExpectedEntry>& expected,
                          HRESULT status) {
  test_support::TempDir dir;
  const std::string media = dir.File("s" + extension), index = dir.File("s.vlmix");
  WriteFileBytes(media, bytes);
  CAnalizer analyzer;
  // A failed ASSERT returns from this helper only; the calling test runs on.
  ASSERT_EQ(IndexFile(analyzer, media, index), status);
  if (kind) {
    EXPECT_EQ(analyzer.GetStreamKindText(), kind);
  }
  const MixFile mix = ReadMix(index);
  ASSERT_TRUE(mix.wellFormed);
  ASSERT_EQ(mix.entries.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const ExpectedEntry& e = expected[i];
    EXPECT_EQ(mix.entries[i].number, e.number) << "entry " << i;
    EXPECT_EQ(TypeText(mix.entries[i]), e.type) << "entry " << i;
    EXPECT_EQ(mix.entries[i].time, e.time) << "entry " << i;
    // Guards the lookup in opens on the next line against a wrong pic in the expectation.
    ASSERT_LT(e.pic, opens.size()) << "entry " << i;
    EXPECT_EQ(mix.entries[i].offset, opens[e.pic]) << "entry " << i;
  }
}

}  // namespace index_test
