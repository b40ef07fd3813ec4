// Intelligent connection: output pin to input pin (Connect) or to any
// renderer (Render), directly, through filters already in the graph, or
// through registered filters created for the purpose, best merit first.
// Every step taken is logged, so a branch that fails is undone in reverse
// order and a failed call leaves the graph as it found it.

#include <set>
#include <string>

#include "platform/com/module_loader.h"
#include "platform/dshow/errors.h"
#include "platform/dshow/filesource.h"
#include "platform/dshow/filterregistry.h"
#include "platform/dshow/graph/filtergraph.h"
#include "platform/dshow/graph/pin_walk.h"
#include "platform/dshow/guids.h"
#include "platform/text/utf.h"

using namespace pin_walk;

namespace {

// How many filters one call may insert in a chain.
constexpr int kMaxInserted = 4;

}  // namespace

class ConnectSearch {
 public:
  // `target` null: any renderer ends the search.
  ConnectSearch(CFilterGraph* graph, IPin* target) : graph_(graph), target_(target) {
    if (target_) targetOwner_ = OwnerOf(target_);
  }

  HRESULT From(IPin* out) {
    if (target_ && SUCCEEDED(Link(out, target_))) return S_OK;
    ComPtr<IBaseFilter> outOwner = OwnerOf(out);
    // Filters already in the graph, in the order they were added.
    std::vector<ComPtr<IBaseFilter>> members;
    for (const CFilterGraph::Member& m : graph_->filters_) members.push_back(m.filter);
    for (const ComPtr<IBaseFilter>& f : members) {
      if (f == outOwner || (targetOwner_ && f == targetOwner_)) continue;
      if (SUCCEEDED(Through(out, f.Get()))) return S_OK;
    }
    // Registered filters, each class once per call.
    if (inserted_ >= kMaxInserted) return VFW_E_CANNOT_CONNECT;
    for (const RegisteredFilter& candidate : filter_registry::Candidates(OfferedTypes(out))) {
      if (!tried_.insert(GuidToString(candidate.clsid)).second) continue;
      ComPtr<IBaseFilter> filter;
      if (FAILED(CoCreateInstance(candidate.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                  filter.ReleaseAndGetVoidAddress())) ||
          !filter)
        continue;  // its file is gone or will not load
      const size_t mark = undo_.size();
      if (FAILED(graph_->AddFilter(filter.Get(), Utf8ToUtf16(candidate.name).c_str()))) continue;
      undo_.push_back({nullptr, nullptr, filter});
      ++inserted_;
      if (SUCCEEDED(Through(out, filter.Get()))) return S_OK;
      Unwind(mark);
      --inserted_;
    }
    return VFW_E_CANNOT_CONNECT;
  }

  // Undoes every step after `mark`, latest first.
  void Unwind(size_t mark) {
    while (undo_.size() > mark) {
      Step step = std::move(undo_.back());
      undo_.pop_back();
      if (step.added) {
        graph_->RemoveFilterLocked(step.added.Get());
      } else {
        step.out->Disconnect();
        step.in->Disconnect();
      }
    }
  }

 private:
  struct Step {
    ComPtr<IPin> out, in;        // a connection made
    ComPtr<IBaseFilter> added;   // or a filter added
  };

  HRESULT Link(IPin* out, IPin* in) {
    HRESULT hr = GuardedCall([&] { return out->Connect(in, nullptr); });
    if (SUCCEEDED(hr)) undo_.push_back({ComPtr<IPin>(out), ComPtr<IPin>(in), nullptr});
    return hr;
  }

  // `out` into a free input of `filter`, then on from its outputs.
  HRESULT Through(IPin* out, IBaseFilter* filter) {
    for (const ComPtr<IPin>& in : Pins(filter, PINDIR_INPUT)) {
      if (PeerOf(in.Get())) continue;
      const size_t mark = undo_.size();
      if (FAILED(Link(out, in.Get()))) continue;
      // Outputs are looked at only now: a splitter makes them on connection.
      std::vector<ComPtr<IPin>> outputs = Pins(filter, PINDIR_OUTPUT);
      if (!target_ && outputs.empty()) return S_OK;  // a renderer
      for (const ComPtr<IPin>& next : outputs) {
        if (PeerOf(next.Get())) continue;
        const size_t inner = undo_.size();
        if (SUCCEEDED(From(next.Get()))) return S_OK;
        Unwind(inner);
      }
      Unwind(mark);
    }
    return VFW_E_CANNOT_CONNECT;
  }

  CFilterGraph* graph_;
  IPin* target_;
  ComPtr<IBaseFilter> targetOwner_;
  std::vector<Step> undo_;
  std::set<std::string> tried_;
  int inserted_ = 0;
};

HRESULT CFilterGraph::Connect(IPin* out, IPin* in) {
  if (!out || !in) return E_POINTER;
  return GuardedCall([&]() -> HRESULT {
    GraphOperation op(this);
    if (state_ != State_Stopped) return VFW_E_NOT_STOPPED;
    if (!IsDirection(out, PINDIR_OUTPUT) || !IsDirection(in, PINDIR_INPUT)) return VFW_E_INVALID_DIRECTION;
    if (PeerOf(out) || PeerOf(in)) return VFW_E_ALREADY_CONNECTED;
    ConnectSearch search(this, in);
    if (SUCCEEDED(search.From(out))) return S_OK;
    search.Unwind(0);
    return VFW_E_CANNOT_CONNECT;
  });
}

HRESULT CFilterGraph::Render(IPin* out) {
  if (!out) return E_POINTER;
  return GuardedCall([&]() -> HRESULT {
    GraphOperation op(this);
    if (state_ != State_Stopped) return VFW_E_NOT_STOPPED;
    if (!IsDirection(out, PINDIR_OUTPUT)) return VFW_E_INVALID_DIRECTION;
    if (PeerOf(out)) return VFW_E_ALREADY_CONNECTED;
    ConnectSearch search(this, nullptr);
    if (SUCCEEDED(search.From(out))) return S_OK;
    search.Unwind(0);
    return VFW_E_CANNOT_RENDER;
  });
}

namespace {

std::string ExtensionOf(const std::string& path) {
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return path.substr(dot);
}

}  // namespace

HRESULT CFilterGraph::AddSourceFilter(const char16_t* fileName, const char16_t* filterName, IBaseFilter** out) {
  if (!fileName || !out) return E_POINTER;
  *out = nullptr;
  return GuardedCall([&]() -> HRESULT {
    GraphOperation op(this);
    CLSID clsid = filter_registry::SourceForExtension(ExtensionOf(Utf16ToUtf8(fileName))).value_or(CLSID_AsyncReader);
    ComPtr<IBaseFilter> filter;
    HRESULT hr = clsid == CLSID_AsyncReader
                     ? CAsyncFileSource::CreateInstance(IID_IBaseFilter, filter.ReleaseAndGetVoidAddress())
                     : CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                        filter.ReleaseAndGetVoidAddress());
    if (FAILED(hr)) return hr;
    ComPtr<IFileSourceFilter> source;
    hr = filter->QueryInterface(IID_IFileSourceFilter, source.ReleaseAndGetVoidAddress());
    if (FAILED(hr)) return hr;
    // Loaded before it joins: a file that cannot be read adds nothing.
    hr = source->Load(fileName, nullptr);
    if (FAILED(hr)) return hr;
    hr = AddFilter(filter.Get(), filterName ? filterName : fileName);
    if (FAILED(hr)) return hr;
    *out = filter.Detach();
    return S_OK;
  });
}
