#pragma once
// How the session opens sources that are not raw YUV files: media files
// play through a media graph, which lives outside this library and is
// handed to the session by its host. Each call gives the open source, or
// null with the failing result in *hr.

#include <memory>
#include <string>

#include "platform/com/hresult.h"
#include "qualitycmp/core/pair_source.h"

struct SourceRequest {
  int number = 1;  // 1 or 2
  std::string path;
  std::string mediaType;  // "YV12", "YV12 R" or "UYVY": the pictures' format
  SourceEventSink* events = nullptr;
};

class SourceOpener {
 public:
  virtual ~SourceOpener() = default;
  // Through the plain file source and graph building.
  virtual std::unique_ptr<PairSource> OpenMediaFile(const SourceRequest& request, HRESULT* hr) = 0;
  // Through the source filter graph building picks for the file.
  virtual std::unique_ptr<PairSource> OpenMediaFileBySystem(const SourceRequest& request, HRESULT* hr) = 0;
};
