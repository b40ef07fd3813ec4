/*
 * Wraps DirectShow filters and pins, reading their information once when a wrapper takes hold of
 * them. The counting and finding functions all walk a filter's pins through ForEachPin, which uses
 * the one enumerator cached in the FilterWrapper. A walk must therefore not start another walk
 * over the same wrapper from its callback, since both would move the same enumerator.
 */
#include "mainprog/backend/graph/filter_wrappers.h"

#include "mainprog/backend/graph/component_loader.h"
#include "platform/dshow/graph/pin_walk.h"

PinWrapper::PinWrapper(IPin* pin) : pin_(pin) { Refresh(); }

// A copy asks the pin again instead of copying the snapshot, so its information can be newer than
// that of `other`.
PinWrapper::PinWrapper(const PinWrapper& other) : pin_(other.pin_) { Refresh(); }

PinWrapper& PinWrapper::operator=(const PinWrapper& other) {
  if (this != &other) {
    pin_ = other.pin_;
    Refresh();
  }
  return *this;
}

void PinWrapper::Refresh() {
  info_ = PIN_INFO{};
  // A failed query may leave the structure partly filled, hence the second clearing.
  if (!pin_ || FAILED(pin_->QueryPinInfo(&info_))) {
    info_ = PIN_INFO{};
    return;
  }
  // The pin keeps its filter alive; the snapshot holds no reference.
  if (info_.pFilter) info_.pFilter->Release();
}

namespace {

bool PinIsConnected(const PinWrapper& pin) { return pin && pin_walk::PeerOf(pin.Get()); }

bool OffersMajorType(IPin* pin, REFGUID majorType) {
  for (const CMediaType& mt : pin_walk::OfferedTypes(pin)) {
    if (mt.majortype == majorType) return true;
  }
  return false;
}

// A filter that never says "no more" cannot hold the caller forever.
constexpr int kMaxPins = 1024;

// Calls `visit` with each pin in enumeration order until it answers false.
template <class Visit>
bool ForEachPin(FilterWrapper& filter, Visit visit) {
  IEnumPins* pins = filter.Pins();
  if (!pins) return false;
  // The cached enumerator stands where the last walk stopped, so each walk has to rewind it first.
  pins->Reset();
  IPin* pin = nullptr;
  ULONG fetched = 0;
  for (int i = 0; i < kMaxPins && pins->Next(1, &pin, &fetched) == S_OK && fetched == 1 && pin; ++i) {
    // The wrapper holds its own reference, so the one handed out by Next is given back at once,
    // before `visit` can end the walk.
    PinWrapper wrapper(pin);
    pin->Release();
    if (!visit(wrapper)) break;
  }
  return true;
}

}  // namespace

int IsNotConnected(const PinWrapper& pin) { return PinIsConnected(pin) ? 0 : 1; }
int IsConnected(const PinWrapper& pin) { return PinIsConnected(pin) ? 1 : 0; }
int IsUnconnectedOutput(const PinWrapper& pin) { return pin.Direction() == PINDIR_OUTPUT && !PinIsConnected(pin); }
// An empty wrapper has a zeroed direction, which is PINDIR_INPUT, so it counts as an unconnected
// input.
int IsUnconnectedInput(const PinWrapper& pin) { return pin.Direction() == PINDIR_INPUT && !PinIsConnected(pin); }

FilterWrapper::FilterWrapper(IBaseFilter* filter) { Attach(filter); }

FilterWrapper::FilterWrapper(const FilterWrapper& other) { Attach(other.filter_.Get()); }

FilterWrapper& FilterWrapper::operator=(const FilterWrapper& other) {
  if (this != &other) Attach(other.filter_.Get());
  return *this;
}

FilterWrapper& FilterWrapper::operator=(IBaseFilter* filter) {
  Attach(filter);
  return *this;
}

void FilterWrapper::Attach(IBaseFilter* filter) {
  ComPtr<IBaseFilter> keep(filter);  // `filter` may be our own
  // The enumerator belongs to the previous filter; Pins() makes a new one on demand.
  pins_ = nullptr;
  filter_ = std::move(keep);
  info_ = FILTER_INFO{};
  if (filter_ && SUCCEEDED(filter_->QueryFilterInfo(&info_))) {
    // QueryFilterInfo hands out a reference to the graph. It is released and the pointer cleared,
    // so the snapshot neither keeps the graph alive nor points to one that has gone.
    if (info_.pGraph) info_.pGraph->Release();
    info_.pGraph = nullptr;
  } else {
    info_ = FILTER_INFO{};
  }
}

HRESULT FilterWrapper::RemoveFromGraph() {
  HRESULT hr = S_OK;
  if (filter_) {
    FILTER_INFO info;
    // The graph is asked for afresh because Attach cleared it in the snapshot. A filter in no
    // graph gives S_OK, and the wrapper ends up empty even when the removal fails.
    hr = filter_->QueryFilterInfo(&info);
    if (SUCCEEDED(hr) && info.pGraph) {
      hr = info.pGraph->RemoveFilter(filter_.Get());
      info.pGraph->Release();
    }
  }
  pins_ = nullptr;
  info_ = FILTER_INFO{};
  filter_ = nullptr;
  return hr;
}

IEnumPins* FilterWrapper::Pins() {
  if (!pins_ && filter_ && FAILED(filter_->EnumPins(pins_.ReleaseAndGetAddressOf()))) pins_ = nullptr;
  return pins_.Get();
}

int CountPins(FilterWrapper& filter, PinPredicate predicate) {
  int count = 0;
  ForEachPin(filter, [&](PinWrapper& pin) {
    count += !predicate || predicate(pin);
    return true;
  });
  return count;
}

int EnumPins(FilterWrapper& filter, PinWrapperArray& pins, PinPredicate predicate) {
  pins.clear();
  ForEachPin(filter, [&](PinWrapper& pin) {
    if (!predicate || predicate(pin)) pins.push_back(std::move(pin));
    return true;
  });
  return static_cast<int>(pins.size());
}

// Compares the unconnected pins with all pins: 2 of 3 unconnected means one is connected. A filter
// without pins gives 0 and 0, hence false.
bool HasConnectedPin(FilterWrapper& filter) { return CountPins(filter, IsNotConnected) != CountPins(filter); }

PinWrapper FindPin(FilterWrapper& filter, int n, PinPredicate predicate) {
  PinWrapper found;
  ForEachPin(filter, [&](PinWrapper& pin) {
    if (predicate && !predicate(pin)) return true;
    // Skips the first n matches: with n = 1 the first match lowers n to 0 and the second one is
    // taken.
    if (n-- > 0) return true;
    found = std::move(pin);
    return false;
  });
  return found;
}

PinWrapper FindPin(FilterWrapper& filter, PIN_DIRECTION direction, PinConnection connection, REFGUID majorType) {
  PinWrapper found;
  ForEachPin(filter, [&](PinWrapper& pin) {
    if (pin.Direction() != direction) return true;
    if (connection != PinConnection::kAny && PinIsConnected(pin) != (connection == PinConnection::kConnected)) {
      return true;
    }
    // Tested last, as it has to go through the pin's media types.
    if (majorType != GUID_NULL && !OffersMajorType(pin.Get(), majorType)) return true;
    found = std::move(pin);
    return false;
  });
  return found;
}

PinWrapper FindOutputPin(FilterWrapper& filter, REFGUID majorType) {
  return FindPin(filter, PINDIR_OUTPUT, PinConnection::kAny, majorType);
}

HRESULT CreateFilterFromFile(REFCLSID clsid, const std::string& filterFile, FilterWrapper* out) {
  ComPtr<IBaseFilter> filter;
  HRESULT hr = CreateObjectFromFile(clsid, filterFile, IBaseFilter::iid, filter.ReleaseAndGetVoidAddress());
  // `out` takes its own reference through Attach; the local one ends with this function. On
  // failure `out` keeps what it held.
  if (SUCCEEDED(hr) && out) *out = filter.Get();
  return hr;
}
