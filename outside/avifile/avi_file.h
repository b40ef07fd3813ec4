#pragma once
// An AVI file's streams and the samples of each: the RIFF 'AVI ' form and
// its 'AVIX' extensions, the stream headers and formats of 'hdrl', and one
// sample list per stream taken from the OpenDML indexes ('indx' / 'ix##'),
// else from 'idx1' (offsets relative to 'movi' or absolute, whichever the
// file uses), else from a walk of the 'movi' lists. It answers what the
// players and frame lists need of the AVIFile service; an AVI splitter can
// read its samples the same way.
//
// Everything read from the file is bounded by the file: counts by the
// chunks holding them, samples by the file size; a sample the file does not
// hold whole is left out.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "outside/avifile/riff_reader.h"
#include "platform/com/hresult.h"
#include "platform/file/file.h"

namespace avifile {

inline constexpr uint32_t streamtypeVIDEO = MakeFourCC("vids");
inline constexpr uint32_t streamtypeAUDIO = MakeFourCC("auds");

// The stream header ('strh') fields the readers use.
struct AviStreamInfo {
  uint32_t fccType = 0;
  uint32_t fccHandler = 0;
  uint32_t flags = 0;
  uint32_t scale = 0;
  uint32_t rate = 0;
  uint32_t start = 0;
  uint32_t length = 0;  // samples in the index (the header's own count may be short of it)
  uint32_t suggestedBufferSize = 0;
  uint32_t sampleSize = 0;
};

struct AviSample {
  int64_t offset = 0;  // first byte of the chunk's data
  uint32_t size = 0;
  bool keyFrame = false;
};

// Where a stream's samples came from.
enum class AviIndexKind { None, OpenDml, Idx1Relative, Idx1Absolute, MoviWalk };

struct AviStream {
  AviStreamInfo info;
  std::vector<uint8_t> format;  // 'strf' as stored
  std::vector<AviSample> samples;
  AviIndexKind indexKind = AviIndexKind::None;
};

class AviFile {
 public:
  // S_OK, E_FAIL for a file that is no AVI or has no stream header, or the
  // file's open error.
  HRESULT Open(const std::string& path);
  // The same over bytes from elsewhere, fileSize of them.
  HRESULT Open(std::unique_ptr<ByteSource> source, int64_t fileSize);

  int64_t FileSize() const { return fileSize_; }
  size_t StreamCount() const { return streams_.size(); }
  const AviStream& Stream(size_t i) const { return streams_[i]; }
  // The index of the n-th stream of type fccType, or -1.
  int FindStream(uint32_t fccType, int n) const;

  // Reads sample i of stream s into buffer (resized to the sample).
  // E_INVALIDARG for a sample that does not exist, E_FAIL for a read error.
  HRESULT ReadSample(size_t s, size_t i, std::vector<uint8_t>* buffer) const;
  // Reads up to size bytes at offset (fewer at the end of the file); for
  // readers that take many samples in one read.
  HRESULT ReadBytes(int64_t offset, uint8_t* data, size_t size, size_t* read) const;

 private:
  HRESULT ReadHeaderList(const RiffReader& riff, const RiffChunk& hdrl);
  void ReadStreamList(const RiffReader& riff, const RiffChunk& strl);
  void LoadSamples(const RiffReader& riff, const std::vector<RiffChunk>& movis, const RiffChunk* idx1);
  bool LoadOpenDml(const RiffReader& riff, size_t s);
  bool LoadStandardIndex(const RiffReader& riff, int64_t position, int64_t end, size_t s);
  void LoadIdx1(const RiffReader& riff, const RiffChunk& idx1, const RiffChunk& movi);
  void WalkMovi(const RiffReader& riff, const std::vector<RiffChunk>& movis);
  // The stream a chunk id such as '01wb' names, or -1.
  int StreamOfChunk(uint32_t id) const;
  bool Holds(int64_t offset, int64_t size) const { return offset >= 0 && size >= 0 && offset <= fileSize_ - size; }

  std::unique_ptr<ByteSource> source_;
  int64_t fileSize_ = 0;
  std::vector<AviStream> streams_;
  std::vector<std::vector<uint8_t>> superIndexes_;  // per stream, 'indx' as stored
};

}  // namespace avifile
