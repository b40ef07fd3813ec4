/*
 * Decides whether a file has the layout of a MIX index by adding up the sizes its headers state.
 * CheckMixIndexFile has FileHeaderSize recognise the leading header, then steps from descriptor to
 * descriptor, working out where each stream's entries end. The entries are skipped unread, so
 * their contents are not judged.
 */
#include "mainprog/backend/sources/mix_header_check.h"

#include "indexbuilder/mix_format.h"
#include "platform/file/file.h"

namespace {

using MpegMIX::MIX_FILE_HEADER_A;
using MpegMIX::MIX_FILE_HEADER_W;
using MpegMIX::MIX_INDEX_ENTRY;
using MpegMIX::MIX_INDEX_HEADER;

constexpr size_t kEntryCountOffset = 36;

bool ReadExact(const File& file, int64_t at, uint8_t* data, size_t size) {
  size_t read = 0;
  return SUCCEEDED(file.ReadAt(at, data, size, &read)) && read == size;
}

// The size of the file header the reader will recognise, or 0.
int64_t FileHeaderSize(const File& file, int64_t fileSize) {
  uint8_t version[2];
  if (fileSize >= int64_t(MIX_FILE_HEADER_W::kSize) && ReadExact(file, 0, version, 2) &&
      MpegMIX::LoadU16(version) == MIX_FILE_HEADER_W::kVersion) {
    return MIX_FILE_HEADER_W::kSize;
  }
  if (fileSize >= int64_t(MIX_FILE_HEADER_A::kSize) &&
      ReadExact(file, MIX_FILE_HEADER_A::kVersionOffset, version, 2) &&
      MpegMIX::LoadU16(version) == MIX_FILE_HEADER_A::kVersion) {
    return MIX_FILE_HEADER_A::kSize;
  }
  return 0;
}

}  // namespace

HRESULT CheckMixIndexFile(const std::string& path) {
  File file;
  if (HRESULT hr = file.Open(path, File::Mode::Read); FAILED(hr)) return hr;
  int64_t fileSize = 0;
  if (HRESULT hr = file.Size(&fileSize); FAILED(hr)) return hr;
  int64_t at = FileHeaderSize(file, fileSize);
  if (at == 0) return E_FAIL;
  int streams = 0;
  // Each descriptor moves on by at least its 40 bytes, so the walk ends.
  while (at < fileSize) {
    uint8_t descriptor[MIX_INDEX_HEADER::kSize + 4];
    if (fileSize - at < int64_t(MIX_INDEX_HEADER::kSize) || !ReadExact(file, at, descriptor, MIX_INDEX_HEADER::kSize)) {
      return E_FAIL;
    }
    int64_t size = MIX_INDEX_HEADER::kSize;
    const uint16_t version = MpegMIX::LoadU16(descriptor);
    if (version == MIX_INDEX_HEADER::kVersionWithExtension) {
      if (!ReadExact(file, at + int64_t(MIX_INDEX_HEADER::kSize), descriptor + MIX_INDEX_HEADER::kSize, 4)) return E_FAIL;
      // The four bytes after the descriptor give the length of what follows them: a length of 16
      // makes 40 + 4 + 16 = 60 bytes before the entries.
      size += 4 + int64_t(MpegMIX::LoadU32(descriptor + MIX_INDEX_HEADER::kSize));
    } else if (version != MIX_INDEX_HEADER::kVersion) {
      return E_FAIL;
    }
    size += int64_t(MpegMIX::LoadU32(descriptor + kEntryCountOffset)) * int64_t(MIX_INDEX_ENTRY::kSize);
    // Measured against what is left, so `at` never passes fileSize and the loop can only end
    // exactly on it.
    if (size > fileSize - at) return E_FAIL;
    at += size;
    ++streams;
  }
  // A file that stops right after its header never enters the loop and is refused here.
  return streams > 0 ? S_OK : E_FAIL;
}
