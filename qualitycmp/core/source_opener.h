#pragma once
// How the session opens its sources through the media graph, which lives
// outside this library and is handed to the session by its host: media
// files, raw YUV files and saved graph files. Each call gives the open
// source, or null with the failing result in *hr (*message for raw files).

#include <memory>
#include <string>

#include "platform/com/hresult.h"
#include "qualitycmp/core/pair_source.h"
#include "qualitycmp/core/raw_pair_source.h"

struct SourceRequest {
  int number = 1;  // 1 or 2
  std::string path;
  std::string mediaType;  // "YV12", "YV12 R" or "UYVY": the pictures' format
  SourceEventSink* events = nullptr;
  bool indexMpeg = false;  // build a picture index of an MPEG program or transport stream
  // Where a media open that failed on a file of a container the program
  // reads says why (its video is of a format no decoder takes); may be null.
  std::string* refusal = nullptr;
};

class SourceOpener {
 public:
  virtual ~SourceOpener() = default;
  // Through the plain file source and graph building.
  virtual std::unique_ptr<PairSource> OpenMediaFile(const SourceRequest& request, HRESULT* hr) = 0;
  // Through the source filter graph building picks for the file.
  virtual std::unique_ptr<PairSource> OpenMediaFileBySystem(const SourceRequest& request, HRESULT* hr) = 0;
  // Pictures of the parameters' size and format, read from a raw file.
  virtual std::unique_ptr<PairSource> OpenRawFile(const SourceRequest& request, const RawParameters& parameters,
                                                  std::string* message) = 0;
  virtual std::unique_ptr<PairSource> OpenGraphFile(const SourceRequest& request, HRESULT* hr) = 0;
  // Saves the graph of a source this opener made (E_FAIL for any other);
  // the source goes on playing.
  virtual HRESULT SaveGraph(PairSource& source, const std::string& path) = 0;
};
