/*
 * Walks a graph through its enumerators and writes one line for each filter and one for each pin,
 * asking a connected pin for its peer, the peer's owner and the agreed media type. A null graph,
 * or one that gives no enumerator, yields an empty string.
 */
#include "platform/dshow/graph/describe.h"

#include "platform/com/com_ptr.h"
#include "platform/dshow/graph/pin_walk.h"
#include "platform/text/utf.h"

using namespace pin_walk;

std::string DescribeGraph(IFilterGraph* graph) {
  std::string text;
  ComPtr<IEnumFilters> filters;
  if (!graph || FAILED(graph->EnumFilters(filters.ReleaseAndGetAddressOf())) || !filters) return text;
  for (;;) {
    IBaseFilter* raw = nullptr;
    ULONG n = 0;
    if (filters->Next(1, &raw, &n) != S_OK || n != 1 || !raw) break;
    ComPtr<IBaseFilter> filter;
    // Next hands over a reference with the pointer; Attach takes it on without adding another, so
    // it is released at the end of the round.
    filter.Attach(raw);
    CLSID clsid = GUID_NULL;
    filter->GetClassID(&clsid);
    text += "\"" + Utf16ToUtf8(FilterName(filter.Get())) + "\" " + GuidToString(clsid) + "\n";
    for (const ComPtr<IPin>& pin : Pins(filter.Get())) {
      const bool input = IsDirection(pin.Get(), PINDIR_INPUT);
      text += std::string(input ? "  in \"" : "  out \"") + Utf16ToUtf8(PinName(pin.Get())) + "\"";
      ComPtr<IPin> peer = PeerOf(pin.Get());
      if (!peer) {
        text += " unconnected\n";
        continue;
      }
      ComPtr<IBaseFilter> peerOwner = OwnerOf(peer.Get());
      text += std::string(input ? " <- \"" : " -> \"") + Utf16ToUtf8(FilterName(peerOwner.Get())) + "\".\"" +
              Utf16ToUtf8(PinName(peer.Get())) + "\"";
      AM_MEDIA_TYPE mt{};
      if (SUCCEEDED(pin->ConnectionMediaType(&mt))) {
        text += " " + GuidToString(mt.majortype) + "/" + GuidToString(mt.subtype);
        // The caller owns the format block that ConnectionMediaType may allocate.
        FreeMediaType(mt);
      }
      text += "\n";
    }
  }
  return text;
}
