#pragma once
// The session's sources from the media graph: each media file, raw file or
// graph file becomes a CSourceGraph. Builtin classes (the graph, the file
// source) must be registered before the first open, and the raw-video
// source for raw files.

#include "qualitycmp/core/source_opener.h"
#include "qualitycmp/graph/source_graph.h"

class GraphSourceOpener final : public SourceOpener {
 public:
  explicit GraphSourceOpener(SourceSurfaceFactory surfaces = {}) : surfaces_(std::move(surfaces)) {}

  std::unique_ptr<PairSource> OpenMediaFile(const SourceRequest& request, HRESULT* hr) override;
  std::unique_ptr<PairSource> OpenMediaFileBySystem(const SourceRequest& request, HRESULT* hr) override;
  std::unique_ptr<PairSource> OpenRawFile(const SourceRequest& request, const RawParameters& parameters,
                                          std::string* message) override;
  std::unique_ptr<PairSource> OpenGraphFile(const SourceRequest& request, HRESULT* hr) override;
  HRESULT SaveGraph(PairSource& source, const std::string& path) override;

 private:
  using Opening = HRESULT (CSourceGraph::*)(const std::string&, const GUID&);
  std::unique_ptr<PairSource> Open(const SourceRequest& request, Opening open, HRESULT* hr);
  std::unique_ptr<PairSource> Positioned(std::unique_ptr<CSourceGraph> source);

  SourceSurfaceFactory surfaces_;
};
