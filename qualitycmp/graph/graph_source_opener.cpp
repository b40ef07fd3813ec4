#include "qualitycmp/graph/graph_source_opener.h"

std::unique_ptr<PairSource> GraphSourceOpener::Open(const SourceRequest& request, Opening open, HRESULT* hr) {
  auto source = std::make_unique<CSourceGraph>(request.number, request.events, surfaces_);
  *hr = (source.get()->*open)(request.path, SubtypeOfMediaType(request.mediaType));
  if (FAILED(*hr)) return nullptr;
  // Only a graph that counts in pictures can be positioned; the answer
  // itself is no reason to refuse the file.
  source->SetFrameTimeFormat();
  return source;
}

std::unique_ptr<PairSource> GraphSourceOpener::OpenMediaFile(const SourceRequest& request, HRESULT* hr) {
  return Open(request, &CSourceGraph::OpenMediaFile, hr);
}

std::unique_ptr<PairSource> GraphSourceOpener::OpenMediaFileBySystem(const SourceRequest& request, HRESULT* hr) {
  return Open(request, &CSourceGraph::OpenMediaFileBySystem, hr);
}
