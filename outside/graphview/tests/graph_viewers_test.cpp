/*
 * Creates both viewers through COM from the registered component and compares their text with what
 * DescribeGraph gives for the same graph. The fixture builds a connected source and sink once per
 * test, and the tests then cover normal use, refused input and the IDispatch side. Registration
 * has to come first, because every viewer is created by class id.
 */
#include <gtest/gtest.h>

#include <string>

#include "outside/graphview/graph_viewer_interfaces.h"
#include "platform/com/com_ptr.h"
#include "platform/com/module_loader.h"
#include "platform/dshow/graph/describe.h"
#include "platform/dshow/guids.h"
#include "platform/dshow/mediatype.h"
#include "tests/dshow/null_renderer.h"
#include "tests/dshow/push_source.h"
#include "tests/dshow/temp_registry.h"

namespace {

using dshow_test::NullRenderer;
using dshow_test::PushSource;

// A registered GraphView component and a two-filter graph to show.
class GraphViewers : public testing::Test {
 protected:
  // A failed assertion here keeps the test body from running, so the tests can rely on graph_
  // being built and connected.
  void SetUp() override {
    ASSERT_EQ(RegisterServerFile(GRAPHVIEW_PATH), S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               graph_.ReleaseAndGetVoidAddress()),
              S_OK);
    CMediaType type(MEDIATYPE_Video);
    type.subtype = MEDIASUBTYPE_YV12;
    ComPtr<IBaseFilter> source, sink;
    source.Attach(PushSource::Create(type));
    sink.Attach(NullRenderer::Create());
    ASSERT_EQ(graph_->AddFilter(source.Get(), u"Source"), S_OK);
    ASSERT_EQ(graph_->AddFilter(sink.Get(), u"Sink"), S_OK);
    ComPtr<IPin> out, in;
    ASSERT_EQ(source->FindPin(u"Out", out.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(sink->FindPin(u"In", in.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(graph_->ConnectDirect(out.Get(), in.Get(), nullptr), S_OK);
  }

  // Uses EXPECT because a function that returns a value cannot use ASSERT; callers check the
  // pointer themselves before going on.
  template <class I>
  ComPtr<I> Create(const CLSID& clsid) {
    ComPtr<I> viewer;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, I::iid, viewer.ReleaseAndGetVoidAddress()), S_OK);
    return viewer;
  }
  template <class I>
  static std::string TextOf(I* viewer) {
    Bstr text;
    EXPECT_EQ(viewer->GetGraphText(text.Out()), S_OK);
    return text.Utf8();
  }

  // Declared before graph_, so the graph is released while the temporary registry still exists.
  dshow_test::TempRegistry registry_;
  ComPtr<IGraphBuilder> graph_;
};

TEST_F(GraphViewers, TheDeveloperViewerDescribesFiltersPinsConnectionsAndTypes) {
  ComPtr<IGraphViewer> viewer = Create<IGraphViewer>(CLSID_GraphViewer);
  ASSERT_TRUE(viewer);
  ASSERT_EQ(viewer->ViewGraph(graph_.Get()), S_OK);
  const std::string text = TextOf(viewer.Get());
  EXPECT_EQ(text, DescribeGraph(graph_.Get()));
  // Equality alone would also hold for a poor description, so these check that a filter name, a
  // connection and the subtype really appear in it.
  EXPECT_NE(text.find("\"Source\""), std::string::npos);
  EXPECT_NE(text.find("-> \"Sink\".\"In\""), std::string::npos);
  EXPECT_NE(text.find(GuidToString(MEDIASUBTYPE_YV12)), std::string::npos);
}

TEST_F(GraphViewers, TheComparersGraphViewDescribesTheAttachedGraphWhenDrawn) {
  ComPtr<IGraphViewWindow> view = Create<IGraphViewWindow>(CLSID_GraphViewWindow);
  ASSERT_TRUE(view);
  // Draw fails until a graph is attached; the same call succeeds below.
  EXPECT_EQ(view->Draw(), E_UNEXPECTED);
  ViewerWindowHandle owner = 0;
  ASSERT_EQ(view->Attach(graph_.Get(), 0x4200017, 0, 203, &owner), S_OK);
  // The window passed to Attach comes back through owner unchanged.
  EXPECT_EQ(owner, 0x4200017u);
  ASSERT_EQ(view->Draw(), S_OK);
  EXPECT_EQ(TextOf(view.Get()), DescribeGraph(graph_.Get()));
}

TEST_F(GraphViewers, NoGraphOrAnObjectThatIsNoGraphFailsAndShowsNothing) {
  ComPtr<IGraphViewer> viewer = Create<IGraphViewer>(CLSID_GraphViewer);
  ASSERT_TRUE(viewer);
  EXPECT_EQ(viewer->ViewGraph(nullptr), E_POINTER);
  ComPtr<IBaseFilter> notAGraph;
  notAGraph.Attach(NullRenderer::Create());
  // A renderer is a valid COM object without IFilterGraph, so the failure comes from
  // QueryInterface rather than the null check.
  EXPECT_EQ(viewer->ViewGraph(notAGraph.Get()), E_NOINTERFACE);
  // Neither failed call stored anything, so the text is still the initial empty one.
  EXPECT_EQ(TextOf(viewer.Get()), "");

  ComPtr<IGraphViewWindow> view = Create<IGraphViewWindow>(CLSID_GraphViewWindow);
  ASSERT_TRUE(view);
  EXPECT_EQ(view->Attach(nullptr, 0, 0, 203, nullptr), E_POINTER);
  // The refused Attach kept no graph, so Draw answers as if it had never been called.
  EXPECT_EQ(view->Draw(), E_UNEXPECTED);
}

TEST_F(GraphViewers, BothAnswerAsDispatchInterfaces) {
  for (const CLSID& clsid : {CLSID_GraphViewer, CLSID_GraphViewWindow}) {
    ComPtr<IDispatch> dispatch = Create<IDispatch>(clsid);
    ASSERT_TRUE(dispatch);
    // Starts at a value other than 0, so the check below proves that the call wrote the count.
    uint32_t count = 7;
    EXPECT_EQ(dispatch->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 0u);
  }
}

}  // namespace
