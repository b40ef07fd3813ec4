/*
 * Turns a request into an opened CSourceGraph, handed to the caller as a PairSource, or into null
 * with a reason. The three HRESULT openers differ only in the member function they pass to Open,
 * while raw files take their own path because they report text instead. Both paths end in
 * Positioned, and a failed open destroys the graph it had begun.
 */
#include "qualitycmp/graph/graph_source_opener.h"

#include "platform/dshow/errors.h"
#include "platform/dshow/graph/video_format_name.h"
#include "qualitycmp/graph/index_file_place.h"

// Takes ownership and passes it on; the result of setting the time format is dropped, so it can't
// fail an open.
std::unique_ptr<PairSource> GraphSourceOpener::Positioned(std::unique_ptr<CSourceGraph> source) {
  // Only a graph that counts in pictures can be positioned; the answer
  // itself is no reason to refuse the file.
  source->SetFrameTimeFormat();
  return source;
}

std::unique_ptr<PairSource> GraphSourceOpener::Open(const SourceRequest& request, Opening open, HRESULT* hr) {
  // Owned locally until success, so an early return also frees the graph.
  auto source = std::make_unique<CSourceGraph>(request.number, request.events, surfaces_);
  if (request.indexMpeg) {
    // Only a graph with the MPEG demultiplexer is indexed; whatever the
    // builder answers, the source opens.
    source->SetIndexingHook([number = request.number](CSourceGraph& graph) {
      graph.StartIndexing(graph.Title(), IndexFilePath(number));
    });
  }
  *hr = (source.get()->*open)(request.path, SubtypeOfMediaType(request.mediaType));
  if (FAILED(*hr)) {
    // The refusal text is optional, and is built now because the source that knows the undecoded
    // video is destroyed on return.
    if (request.refusal && !source->UndecodedVideo().empty())
      *request.refusal = UndecodedVideoText(source->UndecodedVideo());
    return nullptr;
  }
  // The caller keeps the opening's own success code, whatever positioning answers.
  return Positioned(std::move(source));
}

std::unique_ptr<PairSource> GraphSourceOpener::OpenMediaFile(const SourceRequest& request, HRESULT* hr) {
  return Open(request, &CSourceGraph::OpenMediaFile, hr);
}

std::unique_ptr<PairSource> GraphSourceOpener::OpenMediaFileBySystem(const SourceRequest& request, HRESULT* hr) {
  return Open(request, &CSourceGraph::OpenMediaFileBySystem, hr);
}

std::unique_ptr<PairSource> GraphSourceOpener::OpenGraphFile(const SourceRequest& request, HRESULT* hr) {
  return Open(request, &CSourceGraph::OpenGraphFile, hr);
}

std::unique_ptr<PairSource> GraphSourceOpener::OpenRawFile(const SourceRequest& request,
                                                           const RawParameters& parameters, std::string* message) {
  const int w = parameters.width, h = parameters.height;
  const std::string size = std::to_string(w) + " x " + std::to_string(h);
  // Checked before any graph is made, which lets E_INVALIDARG below be reported as a picture size
  // problem.
  if (SubtypeOfMediaType(parameters.mediaType) == GUID_NULL) {
    *message = "Unknown raw format \"" + parameters.mediaType + "\".";
    return nullptr;
  }
  auto source = std::make_unique<CSourceGraph>(request.number, request.events, surfaces_);
  const HRESULT hr = source->OpenRawFile(request.path, w, h, parameters.mediaType);
  if (hr == E_INVALIDARG) {
    *message = "Picture size " + size + " is not usable: width and height must be even and between 2 and " +
               std::to_string(kMaxRawSide) + ".";
    return nullptr;
  }
  if (hr == VFW_E_INVALID_FILE_FORMAT) {
    *message = "File " + request.path + " is shorter than one picture of " + size + ".";
    return nullptr;
  }
  // Other failures get a general text. On success the message is left untouched.
  if (FAILED(hr)) {
    *message = "Can't open file " + request.path;
    return nullptr;
  }
  return Positioned(std::move(source));
}

HRESULT GraphSourceOpener::SaveGraph(PairSource& source, const std::string& path) {
  // A source of another kind gives a null cast and so E_FAIL.
  auto* graph = dynamic_cast<CSourceGraph*>(&source);
  return graph ? graph->SaveGraph(path) : E_FAIL;
}
