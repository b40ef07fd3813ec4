/*
 * Wraps the enumerate and query calls of filters and pins so that callers get held pointers or
 * plain copies and need not release or free anything themselves. A null argument or a failed call
 * gives an empty list, a null pointer, an empty string or false, so "none" and "could not ask"
 * look the same to the caller.
 */
#include "platform/dshow/graph/pin_walk.h"

#include <algorithm>

namespace pin_walk {

std::vector<ComPtr<IPin>> Pins(IBaseFilter* filter) {
  std::vector<ComPtr<IPin>> pins;
  ComPtr<IEnumPins> e;
  if (!filter || FAILED(filter->EnumPins(e.ReleaseAndGetAddressOf())) || !e) return pins;
  for (;;) {
    IPin* pin = nullptr;
    ULONG n = 0;
    if (e->Next(1, &pin, &n) != S_OK || n != 1 || !pin) break;
    ComPtr<IPin> held;
    // Next already added the reference; Attach takes it over without adding another.
    held.Attach(pin);
    pins.push_back(std::move(held));
  }
  return pins;
}

std::vector<ComPtr<IPin>> Pins(IBaseFilter* filter, PIN_DIRECTION direction) {
  std::vector<ComPtr<IPin>> pins = Pins(filter);
  std::erase_if(pins, [&](const ComPtr<IPin>& p) { return !IsDirection(p.Get(), direction); });
  return pins;
}

ComPtr<IBaseFilter> OwnerOf(IPin* pin) {
  ComPtr<IBaseFilter> owner;
  PIN_INFO info{};
  if (!pin || FAILED(pin->QueryPinInfo(&info))) return owner;
  // QueryPinInfo returns pFilter with a reference, which now belongs to `owner`.
  owner.Attach(info.pFilter);
  return owner;
}

ComPtr<IPin> PeerOf(IPin* pin) {
  ComPtr<IPin> peer;
  if (pin && FAILED(pin->ConnectedTo(peer.ReleaseAndGetAddressOf()))) peer = nullptr;
  return peer;
}

bool IsDirection(IPin* pin, PIN_DIRECTION direction) {
  PIN_DIRECTION d;
  return pin && SUCCEEDED(pin->QueryDirection(&d)) && d == direction;
}

std::u16string PinName(IPin* pin) {
  PIN_INFO info{};
  if (!pin || FAILED(pin->QueryPinInfo(&info))) return {};
  if (info.pFilter) info.pFilter->Release();
  // Ends the name inside its array even when the pin filled all of it, so the conversion to a
  // string cannot run past it.
  info.achName[MAX_PIN_NAME - 1] = 0;
  return info.achName;
}

std::u16string FilterName(IBaseFilter* filter) {
  FILTER_INFO info{};
  if (!filter || FAILED(filter->QueryFilterInfo(&info))) return {};
  // Only the name is wanted, but the graph pointer comes with a reference that would otherwise
  // keep the graph alive.
  if (info.pGraph) info.pGraph->Release();
  info.achName[MAX_FILTER_NAME - 1] = 0;
  return info.achName;
}

std::vector<CMediaType> OfferedTypes(IPin* pin) {
  std::vector<CMediaType> types;
  ComPtr<IEnumMediaTypes> e;
  if (!pin || FAILED(pin->EnumMediaTypes(e.ReleaseAndGetAddressOf())) || !e) return types;
  // A pin that never says "no more" cannot hold the caller forever.
  for (int i = 0; i < 256; ++i) {
    AM_MEDIA_TYPE* mt = nullptr;
    ULONG n = 0;
    if (e->Next(1, &mt, &n) != S_OK || n != 1 || !mt) break;
    CMediaType copy(*mt);
    DeleteMediaType(mt);
    if (copy.IsValid()) types.push_back(std::move(copy));
  }
  return types;
}

// A single output pin, connected or not, rules the filter out; without any pins the answer is
// false.
bool IsConnectedRenderer(IBaseFilter* filter) {
  bool connectedInput = false;
  for (const ComPtr<IPin>& pin : Pins(filter)) {
    if (IsDirection(pin.Get(), PINDIR_OUTPUT)) return false;
    if (PeerOf(pin.Get())) connectedInput = true;
  }
  return connectedInput;
}

}  // namespace pin_walk
