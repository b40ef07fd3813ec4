/*
 * Turns a filter graph into text behind two COM classes and hands that text back on request. Each
 * viewer object owns its own GraphText. One describes the graph within the call that passes it;
 * the other only keeps the graph in Attach and describes it at each Draw, so Attach has to come
 * first.
 */
#include "outside/graphview/graph_viewers.h"

#include <mutex>
#include <string>

#include "outside/graphview/graph_viewer_interfaces.h"
#include "platform/com/com_ptr.h"
#include "platform/dshow/graph/describe.h"
#include "platform/text/utf.h"

namespace outside {
namespace {

// The text last described, shared by both viewers; callers may ask from
// another thread than the one that described.
class GraphText {
 public:
  // Both failure paths return before text_ is touched, so a null pointer or an object that is no
  // graph leaves the previous text in place.
  HRESULT Describe(IUnknown* graph) {
    if (!graph) return E_POINTER;
    ComPtr<IFilterGraph> filterGraph;
    HRESULT hr = graph->QueryInterface(IID_IFilterGraph, filterGraph.ReleaseAndGetVoidAddress());
    if (FAILED(hr)) return hr;
    std::string text = DescribeGraph(filterGraph.Get());
    // The graph is described before the lock is taken, so a reader in Get waits only for the move
    // of the finished string.
    std::lock_guard lock(mutex_);
    text_ = std::move(text);
    return S_OK;
  }
  HRESULT Get(BSTR* out) const {
    std::lock_guard lock(mutex_);
    return BstrOut(Utf8ToUtf16(text_), out);
  }

 private:
  mutable std::mutex mutex_;
  std::string text_;
};

class GraphViewer : public ComObject<DispatchStubs<IGraphViewer>> {
 public:
  HRESULT ViewGraph(IUnknown* graph) override { return text_.Describe(graph); }
  HRESULT GetGraphText(BSTR* out) override { return text_.Get(out); }

 protected:
  void* QueryExtra(REFIID riid) override {
    return riid == IID_IDispatch ? static_cast<IDispatch*>(this) : nullptr;
  }

 private:
  GraphText text_;
};

class GraphViewWindow : public ComObject<DispatchStubs<IGraphViewWindow>> {
 public:
  HRESULT Attach(IGraphBuilder* graph, ViewerWindowHandle window, int32_t, int32_t,
                 ViewerWindowHandle* owner) override {
    // A null graph is refused before graph_ changes, so an earlier attachment survives a failed
    // call.
    if (!graph) return E_POINTER;
    graph_ = graph;

    if (owner) *owner = window;
    return S_OK;
  }
  HRESULT Draw() override {
    if (!graph_) return E_UNEXPECTED;
    // Describes the graph as it stands now, including changes made since Attach.
    return text_.Describe(graph_.Get());
  }
  HRESULT GetGraphText(BSTR* out) override { return text_.Get(out); }

 protected:
  void* QueryExtra(REFIID riid) override {
    return riid == IID_IDispatch ? static_cast<IDispatch*>(this) : nullptr;
  }

 private:
  ComPtr<IGraphBuilder> graph_;
  GraphText text_;
};

constexpr ComClassEntry kClasses[] = {
    {CLSID_GraphViewer, "Graph Viewer", &CreateInstanceOf<GraphViewer>, "Both"},
    {CLSID_GraphViewWindow, "Graph View", &CreateInstanceOf<GraphViewWindow>, "Both"},
};

}  // namespace

HRESULT CreateGraphViewer(REFIID riid, void** ppv) { return CreateInstanceOf<GraphViewer>(riid, ppv); }
HRESULT CreateGraphViewWindow(REFIID riid, void** ppv) { return CreateInstanceOf<GraphViewWindow>(riid, ppv); }

std::span<const ComClassEntry> GraphViewClasses() { return kClasses; }

}  // namespace outside
