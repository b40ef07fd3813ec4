/*
 * Builds index files in memory as byte vectors, so that tests can choose the stored fields and
 * compare them with what the reader returns. A file starts with one of the two file headers, and
 * each AppendIndex call then adds a descriptor and its entries at the end. The index count in the
 * file header is given up front and not updated, so it must equal the number of AppendIndex calls
 * that follow. WriteFile puts the finished vector on disk.
 */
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
  // The buffer starts zeroed, so a path under 256 bytes is padded with zeros up to the kind code
  // at offset 256.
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
    // The type follows i and not the number, so a run starting at 100 still begins with "I".
    // Number 3 gets time 0x1'0000'0000 + 1,200,000 and offset 0x2'0000'0000 + 12,295, so a reader
    // that dropped or swapped the 32-bit halves would be caught.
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
  // The extension's 32-bit length sits between the descriptor and the extension bytes, and the
  // entries follow them: 8 extension bytes put the first entry 12 bytes past the descriptor.
  PutU32(file, at + MpegMIX::MIX_INDEX_HEADER::kSize, static_cast<uint32_t>(extension.size()));
  file.insert(file.end(), extension.begin(), extension.end());
  AppendEntries(file, entries);
}

void PutU16(Bytes& file, size_t at, uint16_t value) {
  // Low byte first; at() throws when the field would pass the end, so the vector must already be
  // sized to hold it.
  file.at(at) = static_cast<uint8_t>(value);
  file.at(at + 1) = static_cast<uint8_t>(value >> 8);
}

void PutU32(Bytes& file, size_t at, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) file.at(at + i) = static_cast<uint8_t>(value >> (8 * i));
}

Bytes MixedIndexFile() {
  Bytes file = FileHeaderW(u"/media/two.ts", u"M2TR", 3);
  MpegMIX::MIX_INDEX_HEADER transport = Descriptor();
  // Flags 7 is 1 + 2 + 4, the values the index getters return for a valid program number, PID and
  // stream id.
  transport.flags = 7;
  transport.programNumber = 1;
  transport.pid = 0x100;
  transport.streamId = 0xE0;
  AppendIndex(file, transport, Entries(4), Bytes{1, 2, 3, 4, 5, 6, 7, 8});
  MpegMIX::MIX_INDEX_HEADER elementary = Descriptor();
  elementary.typeCode = {};
  // Negative values set the top bit of both 32-bit halves, which shows whether a join sign-extends
  // the low one.
  AppendIndex(file, elementary, {Entry(-1, 7, "0", -2), Entry(0, 8, "P", 0), Entry(400'000, 9, "IDR", 1)});
  AppendIndex(file, Descriptor(MpegMIX::MIX_ENTRY_I), {Entry(1, 1, "P", 1), Entry(2, 2, "B", 2)});
  return file;
}

namespace {

Bytes FromHex(const std::string& hex) {
  Bytes out;
  for (size_t i = 0; i + 1 < hex.size();) {
    if (hex[i] == ' ') {
      ++i;
      continue;
    }
    out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    i += 2;
  }
  return out;
}

}  // namespace

Bytes WorkedExample() {
  Bytes file(0x27C, 0);
  // Overwrites part of the zeroed buffer without growing it, so each piece must end by 0x27C: the
  // last, 24 bytes at 0x264, ends there exactly.
  const auto put = [&file](size_t at, const std::string& hex) {
    const Bytes bytes = FromHex(hex);
    std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<long>(at));
  };
  put(0x000, "01 01 01 00 2F 00 64 00 61 00 74 00 61 00 2F 00 61 00 2E 00 32 00 36 00 34 00");
  put(0x204, "4D 00 56 00 4F 00 53 00");
  put(0x20C, "00 01 00 00 79 4B EC E6 52 39 B5 4B 8B E9 82 6D 48 A0 25 C8 00 00 00 00");
  put(0x230, "03 00 00 00");
  put(0x234, "00 00 00 00 00 00 00 00 00 00 00 00 49 44 52 00 00 00 00 00 00 00 00 00");
  put(0x24C, "00 35 0C 00 00 00 00 00 02 00 00 00 50 00 00 00 D2 04 00 00 00 00 00 00");
  put(0x264, "80 1A 06 00 00 00 00 00 01 00 00 00 42 00 00 00 29 09 00 00 00 00 00 00");
  return file;
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed open also ends here, since writing to a failed stream leaves it failed.
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace mix_test
