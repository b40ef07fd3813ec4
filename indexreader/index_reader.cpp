/*
 * Turns an index file into a reader with its list of views. OpenMixFile loads the bytes under a
 * file lock and passes them to ReadMixBytes, which picks the reader class by size and version
 * field and then has WalkIndexes build the views. The header getters decode their fields from the
 * shared bytes at each call and give empty or zero results after Close. Views share ownership of
 * the bytes, so Close and a new walk drop only this reader's references.
 */
#include "indexreader/index_reader.h"

#include <sys/file.h>

#include <cerrno>
#include <new>

#include "indexreader/ansi_text.h"
#include "platform/file/file.h"

namespace {

using MpegMIX::MIX_FILE_HEADER_A;
using MpegMIX::MIX_FILE_HEADER_W;

// Reads the whole file while holding a shared lock, so an index builder
// still writing it (it holds the lock exclusively) is not read half written.
HRESULT ReadWholeFile(const std::string& fileName, std::shared_ptr<MixBytes>* bytes) {
  File file;
  HRESULT hr = file.Open(fileName, File::Mode::Read);
  if (FAILED(hr)) return hr;
  // With LOCK_NB the call fails at once while a builder holds its lock, and the caller gets a
  // sharing violation instead of waiting.
  if (flock(file.Descriptor(), LOCK_SH | LOCK_NB) != 0) {
    return errno == EWOULDBLOCK ? HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION) : HResultFromErrno(errno);
  }
  int64_t size = 0;
  hr = file.Size(&size);
  if (FAILED(hr)) return hr;
  auto read = std::make_shared<MixBytes>(static_cast<size_t>(size));
  size_t got = 0;
  hr = file.ReadAt(0, read->data(), read->size(), &got);
  if (FAILED(hr)) return hr;
  // The buffer starts out zeroed, so without this the unread tail would count as file content in
  // the size checks that follow.
  read->Shrink(got);  // the file shrank while it was read
  *bytes = std::move(read);
  return S_OK;
}

}  // namespace

void CIndexReader::Close() {
  views_.clear();
  data_.reset();
}

const uint8_t* CIndexReader::PointerAt(uint64_t offset) const {
  return data_ && offset < data_->size() ? data_->data() + offset : nullptr;
}

std::shared_ptr<const CIndexView> CIndexReader::GetIndexView(size_t i) const {
  return i < views_.size() ? views_[i] : nullptr;
}

size_t CIndexReader::WalkIndexes() {
  views_.clear();
  if (!data_) return 0;
  // Each view covers at least 40 bytes, so the walk ends.
  uint64_t offset = GetFileHeaderSize();
  // The next descriptor starts where the entries of this one end: a version 256 descriptor with 10
  // entries moves the offset by 40 + 240 = 280. The walk stops at the first descriptor
  // CreateIndexView refuses, as nothing then tells where another would start.
  while (std::shared_ptr<const CIndexView> view = CreateIndexView(data_, offset)) {
    // Must come before the move below, which leaves view empty.
    offset += view->GetDescriptorSize() + view->GetEntriesSize();
    views_.push_back(std::move(view));
  }
  return views_.size();
}

// ReadMixBytes makes a reader only when the whole file header is present, so the header getters
// use fixed offsets without a bounds check.
std::u16string CIndexReaderA::GetMediaFileName() const {
  if (!Data()) return {};
  return ToWide(reinterpret_cast<const char*>(Data()->data()), 256);
}

std::u16string CIndexReaderA::GetMediaFileTypeCode() const {
  if (!Data()) return {};
  return ToWide(reinterpret_cast<const char*>(Data()->data() + 256), 4);
}

uint16_t CIndexReaderA::GetHeaderIndexCount() const {
  return Data() ? MpegMIX::LoadFileHeaderA(Data()->data()).indexCount : 0;
}

namespace {

// An array without a NUL gives all its N units.
template <size_t N>
std::u16string UpToNul(const std::array<char16_t, N>& units) {
  std::u16string out;
  for (char16_t u : units) {
    if (u == 0) break;
    out.push_back(u);
  }
  return out;
}

}  // namespace

std::u16string CIndexReaderW::GetMediaFileName() const {
  if (!Data()) return {};
  return UpToNul(MpegMIX::LoadFileHeaderW(Data()->data()).mediaPath);
}

std::u16string CIndexReaderW::GetMediaFileTypeCode() const {
  if (!Data()) return {};
  return UpToNul(MpegMIX::LoadFileHeaderW(Data()->data()).kindCode);
}

uint16_t CIndexReaderW::GetHeaderIndexCount() const {
  return Data() ? MpegMIX::LoadU16(Data()->data() + 2) : 0;
}

// hr must not be null here; it is set to E_FAIL first so that the early returns report failure.
// Each size test comes before its version load, so a short or empty file is not read past its end.
std::unique_ptr<CIndexReader> ReadMixBytes(SharedMixBytes data, std::string fileName, HRESULT* hr) {
  *hr = E_FAIL;
  if (!data) return nullptr;
  const MixBytes& bytes = *data;
  std::unique_ptr<CIndexReader> reader;
  // Version 257 is recognised first, then 256, each only with its whole header.
  if (bytes.size() >= MIX_FILE_HEADER_W::kSize && MpegMIX::LoadU16(bytes.data()) == MIX_FILE_HEADER_W::kVersion) {
    reader = std::make_unique<CIndexReaderW>(std::move(data), std::move(fileName));
  } else if (bytes.size() >= MIX_FILE_HEADER_A::kSize &&
             MpegMIX::LoadU16(bytes.data() + MIX_FILE_HEADER_A::kVersionOffset) == MIX_FILE_HEADER_A::kVersion) {
    reader = std::make_unique<CIndexReaderA>(std::move(data), std::move(fileName));
  } else {
    return nullptr;
  }
  reader->WalkIndexes();
  *hr = S_OK;
  return reader;
}

// Exceptions end here as HRESULTs, and a caller that passes no hr gets a local one, since the code
// below writes it unconditionally.
std::unique_ptr<CIndexReader> OpenMixFile(const std::string& fileName, HRESULT* hr) {
  HRESULT ignored;
  if (!hr) hr = &ignored;
  try {
    std::shared_ptr<MixBytes> bytes;
    *hr = ReadWholeFile(fileName, &bytes);
    if (FAILED(*hr)) return nullptr;
    return ReadMixBytes(std::move(bytes), fileName, hr);
  } catch (const std::bad_alloc&) {
    *hr = E_OUTOFMEMORY;
  } catch (...) {
    *hr = E_FAIL;
  }
  return nullptr;
}
