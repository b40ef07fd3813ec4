#pragma once
// Running the analyzer over a file the way the worker does, and reading a
// written MIX file back, for the indexer's tests.

#include <cstdint>
#include <string>
#include <vector>

#include "indexbuilder/analizer.h"
#include "indexbuilder/index_file.h"
#include "indexbuilder/mix_format.h"

namespace index_test {

struct MixFile {
  MpegMIX::MIX_FILE_HEADER_W header;
  std::vector<MpegMIX::MIX_INDEX_HEADER> descriptors;
  std::vector<MpegMIX::MIX_INDEX_ENTRY> entries;  // of every descriptor, in file order
  bool wellFormed = false;  // header, descriptors and entries fill the file exactly
};

// Parses a written index; never reads outside bytes.
MixFile ParseMix(const std::vector<uint8_t>& bytes);
MixFile ReadMix(const std::string& path);

// The stored media path as UTF-8.
std::string StoredPath(const MpegMIX::MIX_FILE_HEADER_W& header);
// "I", "P", "B", "IDR", "0".
std::string TypeText(const MpegMIX::MIX_INDEX_ENTRY& entry);

// Opens media and index, steps to the end. Returns the open result when it
// failed, else the final status.
HRESULT IndexFile(CAnalizer& analyzer, const std::string& media, const std::string& index);

// A stream held in memory (a fixture cut or damaged by a test), indexed as
// a file named with `extension`.
struct IndexedBytes {
  HRESULT status = E_FAIL;
  MixFile mix;
};
IndexedBytes IndexBytes(const std::vector<uint8_t>& bytes, const std::string& extension);

// An index file on a file system that takes `room` bytes, in short writes,
// and then reports a full disk.
class FullDiskIndexFile : public CIndexFile {
 public:
  explicit FullDiskIndexFile(size_t room) : room_(room) {}

 protected:
  long WriteSome(int fd, const void* data, size_t size) override;

 private:
  size_t room_;
};

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// One entry a built stream should index to.
struct ExpectedEntry {
  size_t pic;  // the picture the entry is of: its index into the stream's pictures
  int32_t number;
  const char* type;
  int64_t time;
};

// Indexes `bytes` as a file named with `extension` and checks each entry's
// number, type, time and offset (`opens[pic]`, where that picture's headers
// open); `kind` is the stream kind text the analyzer must report, or null;
// `status` the run's final status.
void ExpectIndexedEntries(const std::vector<uint8_t>& bytes, const std::string& extension, const char* kind,
                          const std::vector<int64_t>& opens, const std::vector<ExpectedEntry>& expected,
                          HRESULT status = S_OK);

}  // namespace index_test
