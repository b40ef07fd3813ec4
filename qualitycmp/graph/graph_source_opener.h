#pragma once
// The session's sources from the media graph: each media file becomes a
// CSourceGraph. Builtin classes (the graph, the file source) must be
// registered before the first open.

#include "qualitycmp/core/source_opener.h"
#include "qualitycmp/graph/source_graph.h"

class GraphSourceOpener final : public SourceOpener {
 public:
  explicit GraphSourceOpener(SourceSurfaceFactory surfaces = {}) : surfaces_(std::move(surfaces)) {}

  std::unique_ptr<PairSource> OpenMediaFile(const SourceRequest& request, HRESULT* hr) override;
  std::unique_ptr<PairSource> OpenMediaFileBySystem(const SourceRequest& request, HRESULT* hr) override;

 private:
  using Opening = HRESULT (CSourceGraph::*)(const std::string&, const GUID&);
  std::unique_ptr<PairSource> Open(const SourceRequest& request, Opening open, HRESULT* hr);

  SourceSurfaceFactory surfaces_;
};
