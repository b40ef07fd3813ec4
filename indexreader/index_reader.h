#pragma once
// Reading MIX index files: the file is read into memory once and checked
// before every field is read; the stream descriptors are found by walking
// from the end of the file header, and each acceptable one becomes an index
// view. The header's own count of descriptors is not trusted.
//
// A reader serves one thread at a time.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "indexreader/index_view.h"
#include "platform/com/hresult.h"

class CIndexReader {
 public:
  virtual ~CIndexReader() = default;
  CIndexReader(const CIndexReader&) = delete;
  CIndexReader& operator=(const CIndexReader&) = delete;

  // Forgets the data and the views; views handed out keep what they use.
  void Close();
  bool IsOpen() const { return data_ != nullptr; }

  virtual std::u16string GetMediaFileName() const = 0;
  virtual std::u16string GetMediaFileTypeCode() const = 0;
  virtual uint16_t GetVersion() const = 0;
  virtual uint16_t GetHeaderIndexCount() const = 0;
  virtual uint64_t GetFileHeaderSize() const = 0;

  // The byte at offset, or null when closed or past the end.
  const uint8_t* PointerAt(uint64_t offset) const;
  const uint8_t* GetBase() const { return data_ ? data_->data() : nullptr; }
  uint64_t GetSize() const { return data_ ? data_->size() : 0; }

  size_t GetIndexViewCount() const { return views_.size(); }
  // The i-th view, or null when i is not below the count.
  std::shared_ptr<const CIndexView> GetIndexView(size_t i) const;
  // Finds the views again from the end of the file header; returns their count.
  size_t WalkIndexes();

  // Takes in the indexes of another reader (index_merge.cpp). On failure
  // this reader is left as it was.
  HRESULT Merge(const CIndexReader& other);

  const std::string& GetIndexFileName() const { return fileName_; }

 protected:
  CIndexReader(SharedMixBytes data, std::string fileName) : data_(std::move(data)), fileName_(std::move(fileName)) {}
  const MixBytes* Data() const { return data_.get(); }

 private:
  SharedMixBytes data_;
  std::string fileName_;
  std::vector<std::shared_ptr<const CIndexView>> views_;
};

// File header version 256: 8-bit path and kind code, version at 260.
class CIndexReaderA final : public CIndexReader {
 public:
  CIndexReaderA(SharedMixBytes data, std::string fileName) : CIndexReader(std::move(data), std::move(fileName)) {}
  std::u16string GetMediaFileName() const override;
  std::u16string GetMediaFileTypeCode() const override;
  uint16_t GetVersion() const override { return MpegMIX::MIX_FILE_HEADER_A::kVersion; }
  uint16_t GetHeaderIndexCount() const override;
  uint64_t GetFileHeaderSize() const override { return MpegMIX::MIX_FILE_HEADER_A::kSize; }
};

// File header version 257: UTF-16 path and kind code, version at 0.
class CIndexReaderW final : public CIndexReader {
 public:
  CIndexReaderW(SharedMixBytes data, std::string fileName) : CIndexReader(std::move(data), std::move(fileName)) {}
  std::u16string GetMediaFileName() const override;
  std::u16string GetMediaFileTypeCode() const override;
  uint16_t GetVersion() const override { return MpegMIX::MIX_FILE_HEADER_W::kVersion; }
  uint16_t GetHeaderIndexCount() const override;
  uint64_t GetFileHeaderSize() const override { return MpegMIX::MIX_FILE_HEADER_W::kSize; }
};

// A reader for the bytes of a MIX file, with its indexes walked, or null
// (hr E_FAIL) when the bytes are of neither header version.
std::unique_ptr<CIndexReader> ReadMixBytes(SharedMixBytes data, std::string fileName, HRESULT* hr);

// Opens a MIX file (a regular file only) and reads it whole. On failure
// returns null with hr the file error as an HRESULT (0x80070002 for a
// missing file, 0x80070005 for one that cannot be read), or E_FAIL for a
// file of neither version.
std::unique_ptr<CIndexReader> OpenMixFile(const std::string& fileName, HRESULT* hr);
