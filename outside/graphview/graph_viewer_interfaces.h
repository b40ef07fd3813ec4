#pragma once
// The two outside filter-graph viewers the programs create by class: the
// main program's developer viewer and the comparer's graph view. Each is a
// dual interface whose first own method hands it a graph; the text of what
// it shows can be read back with GetGraphText, which follows the calls the
// programs make and so leaves their vtable places untouched.

#include <cstdint>

#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"
#include "platform/dshow/interfaces.h"

// A native window handle (an X11 window id), opaque to the viewer.
using ViewerWindowHandle = uintptr_t;

// The main program's viewer: shows the graph it is given.
struct IGraphViewer : IDispatch {
  static constexpr IID iid = MakeGuid("{54105140-1559-4F98-8073-7B984D0D8DB9}");
  // `graph` is the player's filter graph; E_POINTER for none.
  virtual HRESULT ViewGraph(IUnknown* graph) = 0;
  // The text of the graph shown last.
  virtual HRESULT GetGraphText(BSTR* text) = 0;
};

// The comparer's graph view: attached to a graph and a window, then drawn.
struct IGraphViewWindow : IDispatch {
  static constexpr IID iid = MakeGuid("{1FA8FA2A-3E72-4136-82EB-5CB4C668911D}");
  // `owner` receives the window the viewer sends its notices to.
  virtual HRESULT Attach(IGraphBuilder* graph, ViewerWindowHandle window, int32_t flags, int32_t iconId,
                         ViewerWindowHandle* owner) = 0;
  // Describes the attached graph; E_UNEXPECTED before Attach.
  virtual HRESULT Draw() = 0;
  virtual HRESULT GetGraphText(BSTR* text) = 0;
};

constexpr CLSID CLSID_GraphViewer = MakeGuid("{57B954D6-4B82-4550-B890-BD416D20E88F}");
constexpr CLSID CLSID_GraphViewWindow = MakeGuid("{DD7162D5-CFBB-4B4B-8BCE-267F09443C39}");
