#pragma once
// Walking filters and pins through their interfaces only: a filter of
// another module is never cast to an engine class.

#include <string>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/dshow/interfaces.h"
#include "platform/dshow/mediatype.h"

namespace pin_walk {

std::vector<ComPtr<IPin>> Pins(IBaseFilter* filter);
std::vector<ComPtr<IPin>> Pins(IBaseFilter* filter, PIN_DIRECTION direction);
// The filter a pin belongs to (with a reference), or null.
ComPtr<IBaseFilter> OwnerOf(IPin* pin);
ComPtr<IPin> PeerOf(IPin* pin);
bool IsDirection(IPin* pin, PIN_DIRECTION direction);
std::u16string PinName(IPin* pin);
std::u16string FilterName(IBaseFilter* filter);
// The types a pin offers, in its order.
std::vector<CMediaType> OfferedTypes(IPin* pin);
// A filter with no output pin and a connected input pin.
bool IsConnectedRenderer(IBaseFilter* filter);

}  // namespace pin_walk
