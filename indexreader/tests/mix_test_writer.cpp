#include "indexreader/tests/mix_test_writer.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace mix_test {

Bytes FileHeaderW(const std::u16string& mediaPath, const std::u16string& kindCode, uint16_t indexCount) {
  MpegMIX::MIX_FILE_HEADER_W header;
  header.indexCount = indexCount;
  std::copy_n(mediaPath.begin(), std::min(mediaPath.size(), header.mediaPath.size()), header.mediaPath.begin());
  std::copy_n(kindCode.begin(), std::min<size_t>(kindCode.size(), 4), header.kindCode.begin());
  Bytes out(MpegMIX::MIX_FILE_HEADER_W::kSize);
  MpegMIX::Store(header, out.data());
  return out;
}

Bytes FileHeaderA(const std::string& mediaPath, const std::string& kindCode, uint16_t indexCount) {
  Bytes out(MpegMIX::MIX_FILE_HEADER_A::kSize, 0);
  std::copy_n(mediaPath.begin(), std::min<size_t>(mediaPath.size(), 256), out.begin());
  std::copy_n(kindCode.begin(), std::min<size_t>(kindCode.size(), 4), out.begin() + 256);
  PutU16(out, MpegMIX::MIX_FILE_HEADER_A::kVersionOffset, MpegMIX::MIX_FILE_HEADER_A::kVersion);
  PutU16(out, 262, indexCount);
  return out;
}

MpegMIX::MIX_INDEX_HEADER Descriptor(const GUID& entryGuid) {
  MpegMIX::MIX_INDEX_HEADER header;
  header.entryGuid = entryGuid;
  header.typeCode = {'I', 'P', 'B', 0};
  return header;
}

MpegMIX::MIX_INDEX_ENTRY Entry(int64_t time, int32_t number, const char* type, int64_t offset) {
  MpegMIX::MIX_INDEX_ENTRY entry;
  entry.time = time;
  entry.number = number;
  std::copy_n(type, std::min<size_t>(std::char_traits<char>::length(type), 4), entry.typeCode.begin());
  entry.offset = offset;
  return entry;
}

std::vector<MpegMIX::MIX_INDEX_ENTRY> Entries(size_t n, int32_t first) {
  static const char* const kTypes[] = {"I", "P", "B", "IDR"};
  std::vector<MpegMIX::MIX_INDEX_ENTRY> out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const int32_t number = first + static_cast<int32_t>(i);
    out.push_back(Entry(0x1'0000'0000LL + int64_t{number} * 400'000, number, kTypes[i % 4],
                        0x2'0000'0000LL + int64_t{number} * 4'096 + 7));
  }
  return out;
}

namespace {

void AppendEntries(Bytes& file, const std::vector<MpegMIX::MIX_INDEX_ENTRY>& entries) {
  size_t at = file.size();
  file.resize(at + entries.size() * MpegMIX::MIX_INDEX_ENTRY::kSize);
  for (const MpegMIX::MIX_INDEX_ENTRY& entry : entries) {
    MpegMIX::Store(entry, file.data() + at);
    at += MpegMIX::MIX_INDEX_ENTRY::kSize;
  }
}

}  // namespace

void AppendIndex(Bytes& file, MpegMIX::MIX_INDEX_HEADER header, const std::vector<MpegMIX::MIX_INDEX_ENTRY>& entries) {
  header.entryCount = static_cast<uint32_t>(entries.size());
  const size_t at = file.size();
  file.resize(at + MpegMIX::MIX_INDEX_HEADER::kSize);
  MpegMIX::Store(header, file.data() + at);
  AppendEntries(file, entries);
}

void AppendIndex(Bytes& file, MpegMIX::MIX_INDEX_HEADER header, const std::vector<MpegMIX::MIX_INDEX_ENTRY>& entries,
                 const Bytes& extension) {
  header.entryCount = static_cast<uint32_t>(entries.size());
  header.version = MpegMIX::MIX_INDEX_HEADER::kVersionWithExtension;
  const size_t at = file.size();
  file.resize(at + MpegMIX::MIX_INDEX_HEADER::kSize + 4);
  MpegMIX::Store(header, file.data() + at);
  PutU32(file, at + MpegMIX::MIX_INDEX_HEADER::kSize, static_cast<uint32_t>(extension.size()));
  file.insert(file.end(), extension.begin(), extension.end());
  AppendEntries(file, entries);
}

void PutU16(Bytes& file, size_t at, uint16_t value) {
  file.at(at) = static_cast<uint8_t>(value);
  file.at(at + 1) = static_cast<uint8_t>(value >> 8);
}

void PutU32(Bytes& file, size_t at, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) file.at(at + i) = static_cast<uint8_t>(value >> (8 * i));
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace mix_test
