#pragma once
// The analyser object: owns the header store, the stream processor holder,
// the analysis graph and the results of the last analysis.

#include <atomic>
#include <string>

#include "bufferanalysis/analysis_graph.h"
#include "bufferanalysis/ihrd_analyzer.h"
#include "bufferanalysis/model/buffer_analysis.h"
#include "bufferanalysis/model/header_item_store.h"
#include "bufferanalysis/model/stream_processor_holder.h"
#include "bufferanalysis/stream_feed.h"

namespace vessrin {

// The sink's view of the holder.
class HolderFeed : public StreamFeed {
 public:
  explicit HolderFeed(StreamProcessorHolder* holder) : holder_(holder) {}
  bool IsDetected() const override { return holder_->IsDetected(); }
  bool HasFailed() const override { return holder_->DetectionFailed(); }
  HRESULT Detect(int64_t offset, const uint8_t* data, size_t size) override;
  HRESULT Feed(int64_t offset, const uint8_t* data, size_t size, size_t* consumed) override;
  void Flush(int64_t offset, const uint8_t* data, size_t size) override;

 private:
  StreamProcessorHolder* holder_;
};

class CHrdAnalyzer : public ComObject<IHrdAnalyzer> {
 public:
  CHrdAnalyzer();
  ~CHrdAnalyzer() override;

  // IClassFactory is answered with a new class factory.
  HRESULT QueryInterface(REFIID riid, void** ppv) override;

  HRESULT Open(const OLECHAR* file) override;
  HRESULT Analyze() override;
  HRESULT PauseFeed() override;
  HRESULT ResumeFeed() override;
  HRESULT Start(int32_t pinIndex) override;
  HRESULT GetProgress(int32_t* percent) override;
  HRESULT GetPointCount(int32_t* count) override;
  HRESULT GetPictureCount(int32_t* count) override;
  HRESULT GetPictureTime(int32_t index, double* removal) override;
  HRESULT GetPoint(int32_t index, double* time, int32_t* fullness) override;
  HRESULT GetVideoPinName(int32_t index, BSTR* name) override;
  HRESULT GetMpeg2PictureInfo(int32_t index, double* arrival, double* removal, int32_t* size, int32_t* type,
                              int32_t* extra) override;
  HRESULT GetH264PictureInfo(int32_t index, double* arrival, double* removal, int32_t* size, int32_t* type,
                             int32_t* extra) override;
  HRESULT GetVc1PictureInfo(int32_t index, double* removal, int32_t* size) override;
  HRESULT GetBufferParams(int32_t* bufferBytes, int32_t* bitRate, double* frameRate) override;
  HRESULT GetEvent(int32_t index, double* time, int32_t* code, int32_t* value) override;
  HRESULT GetRateMode(int32_t* constantRate) override;
  HRESULT GetStreamKind(int32_t* kind) override;

  // For tests: the graph and the delivery underneath.
  AnalysisGraph& Graph() { return graph_; }

 private:
  HRESULT PictureInfo(int32_t index, int32_t rows, double* arrival, double* removal, int32_t* size, int32_t* type,
                      int32_t* extra);

  HeaderItemStore store_;
  StreamProcessorHolder holder_;
  HolderFeed feed_{&holder_};
  AnalysisGraph graph_{&feed_};
  BufferAnalysis result_;
  bool endOfStream_ = false;  // once seen, kept
  int64_t fileSize_ = 0;
  std::string fileName_;
};

// Creates an analyser and queries it for riid.
HRESULT CreateHrdAnalyzer(REFIID riid, void** ppv);
// The component's class-object export: the class id is not looked at.
HRESULT HrdAnalyzerGetClassObject(REFCLSID clsid, REFIID riid, void** ppv);

}  // namespace vessrin
