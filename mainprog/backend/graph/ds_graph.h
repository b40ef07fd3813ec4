#pragma once
// CDSGraph owns a filter graph and the control interfaces queried from it,
// and builds graphs with the filter wrappers; CDSCustomGraph adds the build
// sequence (create the filters, connect them) with its error messages.

#include <atomic>
#include <cstdint>
#include <string>

#include "mainprog/backend/graph/filter_wrappers.h"
#include "mainprog/backend/navigator_ports.h"
#include "platform/com/com_ptr.h"
#include "platform/com/critsec.h"
#include "platform/dshow/interfaces.h"

class CDSGraph {
 public:
  CDSGraph() = default;
  CDSGraph(const CDSGraph&) = delete;
  CDSGraph& operator=(const CDSGraph&) = delete;
  virtual ~CDSGraph();

  // Releases any old graph, creates a new one, queries its interfaces and
  // sets the ready flag.
  virtual HRESULT Init();
  // Clears the ready flag and releases every interface.
  virtual void ReleaseGraph();
  // IMediaControl, IMediaSeeking, IMediaEventEx and IGraphConfig from the
  // graph; the first failure among the first three (a graph without
  // IGraphConfig is still usable).
  virtual HRESULT QueryInterfaces();

  // Takes the graph's events (freeing each) until one has `code`: S_OK with
  // its parameters; E_ABORT when none arrives within `timeoutMs`; E_FAIL
  // without an event interface.
  HRESULT WaitForEvent(LONG code, LONG timeoutMs, LONG_PTR* param1 = nullptr, LONG_PTR* param2 = nullptr);

  // Creates a filter with CoCreateInstance and adds it to the graph under
  // `name`; `out` gets it on success.
  HRESULT AddFilterByClsid(REFCLSID clsid, const std::u16string& name, FilterWrapper* out = nullptr);
  // AddFilterByClsid, then IFileSourceFilter::Load(fileName); E_POINTER for
  // a null file name.
  HRESULT AddFileSourceFilter(REFCLSID clsid, const std::u16string& name, const char16_t* fileName,
                              FilterWrapper* out = nullptr);
  // IFilterGraph::AddFilter with the name cut to 127 characters.
  HRESULT AddFilter(FilterWrapper& filter, const std::u16string& name);
  // Connects the upstream filter's first unconnected output to the first
  // unconnected input of `downstream` that takes it, directly or (when
  // `intelligent`) through filters the graph adds.
  HRESULT ConnectFilters(FilterWrapper& upstream, FilterWrapper& downstream, bool intelligent);
  // The graph's filters (those matching `predicate`), in the graph's order.
  int EnumFilters(FilterWrapperArray& filters, FilterPredicate predicate = nullptr);
  // Removes every filter none of whose pins is connected.
  HRESULT RemoveUnconnectedFilters();

  bool IsReady() const { return ready_; }
  IGraphBuilder* Graph() const { return graph_.Get(); }
  IMediaControl* MediaControl() const { return control_.Get(); }
  IMediaSeeking* MediaSeeking() const { return seeking_.Get(); }
  IMediaEventEx* MediaEvent() const { return events_.Get(); }
  IGraphConfig* GraphConfig() const { return config_.Get(); }

 protected:
  // Makes the filter graph object (the built-in CLSID_FilterGraph).
  virtual HRESULT CreateGraph();
  // Copies taken under the graph lock, for the player thread: the control
  // thread may release the graph meanwhile.
  ComPtr<IMediaControl> SharedControl();
  ComPtr<IMediaEventEx> SharedEvents();

  ComPtr<IGraphBuilder> graph_;
  ComPtr<IMediaControl> control_;
  ComPtr<IMediaSeeking> seeking_;
  ComPtr<IMediaEventEx> events_;
  ComPtr<IGraphConfig> config_;
  std::atomic<bool> ready_ = false;
  CCritSec graphLock_;
};

class CDSCustomGraph : public CDSGraph {
 public:
  explicit CDSCustomGraph(Notifier* notifier = nullptr) : notifier_(notifier) {}

  // ReleaseGraph, create the graph, CreateFilters, BuildGraph,
  // QueryInterfaces, SetReady; a failing step is shown in a message box
  // and returned.
  HRESULT Init() override;
  virtual HRESULT CreateFilters() = 0;
  virtual HRESULT BuildGraph() = 0;
  virtual HRESULT SetReady();

 protected:
  Notifier* notifier_;

 private:
  HRESULT Fail(HRESULT hr, const char* text);
};
