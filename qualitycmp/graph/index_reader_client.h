#pragma once
// CIndexReaderClient: a picture index file opened through the index reader
// (created by class, so it must be registered), with the media file the
// index says it is of, and the first index of an entry structure the MPEG
// demultiplexer can position by.

#include <string>

#include "indexreader/mix_reader_if.h"
#include "platform/com/com_ptr.h"

class CIndexReaderClient {
 public:
  // A client whose file could not be opened has no reader.
  explicit CIndexReaderClient(const std::string& indexPath);

  bool HasReader() const { return bool(reader_); }
  // The media path as the index stores it; empty without a reader.
  const std::string& MediaFileName() const { return mediaFileName_; }
  // The first index whose entry structure is one of the two accepted (any
  // case), with its own reference; null when there is none.
  ComPtr<IMediaIndex> FindIndex() const;

 private:
  ComPtr<IMIxReader2> reader_;
  std::string mediaFileName_;
};
