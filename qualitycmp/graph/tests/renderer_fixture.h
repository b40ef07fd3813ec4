#pragma once
// A push source feeding a CSablemereRenderer in a graph without a clock,
// and a sink that records what the renderer hands over.

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/dshow/graph/filtergraph.h"
#include "qualitycmp/graph/sablemere_renderer.h"
#include "tests/dshow/push_source.h"
#include "tests/dshow/temp_registry.h"

namespace renderer_test {

struct Delivered {
  std::vector<uint8_t> bytes;
  int width = 0, height = 0, format = 0;
};

class RecordingSink final : public ISourceFrameSink {
 public:
  HRESULT OnFrame(CVideoFrame* picture, std::optional<int64_t> start) override;
  void OnPictureMoved(CVideoFrame* picture) override;
  HRESULT SetSize(int width, int height) override;
  void OnEndOfStream() override;
  void OnPictureError(const std::string& why) override;

  std::vector<Delivered> Pictures() const;
  std::vector<Delivered> Moved() const;
  int Ends() const;
  std::vector<std::string> Errors() const;
  // Waits until `count` pictures arrived; false after `ms`.
  bool WaitForPictures(size_t count, int ms = 10000) const;

 private:
  static Delivered Copy(const CVideoFrame& picture);
  mutable std::mutex mutex_;
  std::vector<Delivered> pictures_, moved_;
  std::vector<std::string> errors_;
  int ends_ = 0;
};

// A video type of `subtype` with a VIDEOINFOHEADER (or another format).
CMediaType VideoType(const GUID& subtype, int biWidth, int biHeight, RECT source = {},
                     const GUID& format = FORMAT_VideoInfo);
// A picture of the type's buffer size whose bytes depend on `seed`.
std::vector<uint8_t> PatternPicture(size_t size, int seed);

class RendererGraph {
 public:
  RendererGraph(const CMediaType& type, const GUID& accepted, std::vector<std::vector<uint8_t>> samples);
  ~RendererGraph();
  HRESULT Connect();
  IMediaControl* Control() const { return control_.Get(); }
  CSablemereRenderer* Renderer() const { return renderer_.Get(); }
  RecordingSink& Sink() { return sink_; }
  // True once the renderer holds a picture (or ended) in the paused state.
  bool WaitForCue(int ms = 10000);

 private:
  dshow_test::TempRegistry registry_;
  RecordingSink sink_;
  ComPtr<IGraphBuilder> graph_;
  ComPtr<IMediaControl> control_;
  ComPtr<dshow_test::PushSource> source_;
  ComPtr<CSablemereRenderer> renderer_;
};

}  // namespace renderer_test
