// The graph views: the outside viewer describes a source's graph, the view
// sits at its place, and closing it tells the dialog with its number.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <fstream>

#include "platform/com/module_loader.h"
#include "qualitycmp/core/tests/session_fixture.h"
#include "qualitycmp/graph/graph_source_opener.h"
#include "qualitycmp/graph/tests/graph_components.h"
#include "qualitycmp/shell/windows/graph_view_wnd.h"
#include "qualitycmp/shell/windows/tests/window_test_support.h"
#include "tests/support/temp_dir.h"

namespace {

using windows_test::Spin;

class GraphView : public testing::Test {
 protected:
  // The members are built before this body runs, so components is in place when the viewer's
  // server is registered. EXPECT is used because ASSERT returns from the function, which a
  // constructor does not allow.
  GraphView() {
    EXPECT_EQ(RegisterServerFile(graph_test::RegisteredComponents::File("GraphView.so")), S_OK);
    session_test::StoreRawSettings(32, 16, "YV12", ";PSNR;");
  }

  graph_test::RegisteredComponents components;
  test_support::TempDir dir;
  session_test::RecordingPrompter prompter;
  MetricPluginHost plugins;
};

struct NumberCase {
  // Becomes the end of the test's name through the generator below, so it must be unique and made
  // of letters, digits or underscores.
  const char* name;
  int number;
  const char* title;
};

class GraphViewOfSource : public GraphView, public testing::WithParamInterface<NumberCase> {};

TEST_P(GraphViewOfSource, ShowsTheDescriptionOfItsSourcesGraphAndTellsItsCloseWithItsNumber) {
  const NumberCase& c = GetParam();
  for (const char* name : {"a.yuv", "b.yuv"}) {
    std::ofstream out(dir.File(name), std::ios::binary);
    // One 32 × 16 YV12 picture takes 32 · 16 · 3 / 2 = 768 bytes, so each file holds two pictures,
    // 1536 bytes.
    out << std::string(32 * 16 * 3 / 2 * 2, '\x50');
  }
  GraphSourceOpener opener;
  SablemereSession session(&plugins, &prompter, &opener);
  session.LoadSettings(true);
  session.OpenFirstSource(dir.File("a.yuv"), "yuv", true);
  session.OpenSecondSource(dir.File("b.yuv"), "yuv", true);
  session_test::WaitIdle(session);

  // On the heap because the view deletes itself once closed; the QPointer turns null when that has
  // happened.
  auto* view = new CGraphViewWnd(c.number);
  QPointer<CGraphViewWnd> alive(view);
  // The spies are attached before Show, so no signal can slip by.
  QSignalSpy shown(view, &CGraphViewWnd::Shown), closed(view, &CGraphViewWnd::Closed);
  view->Show(c.title, &session);
  // The graph is described on the session's thread, so the result is waited for while events are
  // handled.
  ASSERT_TRUE(Spin([&] { return shown.count() == 1; }));
  EXPECT_EQ(shown[0][0].value<HRESULT>(), S_OK);
  EXPECT_FALSE(view->windowIcon().isNull());
  EXPECT_TRUE(view->isVisible());
  EXPECT_EQ(view->windowTitle(), c.title);
  EXPECT_EQ(view->pos(), QPoint(200, 200 * c.number));
  EXPECT_EQ(view->size(), QSize(800, 250));
  // The raw source's file is in the description.
  const std::string file = c.number == 1 ? "a.yuv" : "b.yuv";
  // The two sources have different file names, so a view that described the wrong source's graph
  // would fail here.
  EXPECT_TRUE(view->Text().contains(QString::fromStdString(file))) << view->Text().toStdString();

  EXPECT_TRUE(view->close());
  // Checked without waiting: Closed has to be emitted during close() itself, while the deletion
  // may follow later and is waited for.
  ASSERT_EQ(closed.count(), 1);
  EXPECT_EQ(closed[0][0].toInt(), c.number);
  EXPECT_TRUE(Spin([&] { return alive.isNull(); }));
}

INSTANTIATE_TEST_SUITE_P(Views, GraphViewOfSource,
                         testing::Values(NumberCase{"First", 1, "Graph of first stream"},
                                         NumberCase{"Second", 2, "Graph of second stream"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GraphView, SourceNotOpenIsAFailureAndTheViewStaysHidden) {
  // No opener is given and no source is opened, so there is no graph to describe.
  SablemereSession session(&plugins, &prompter);
  // On the stack, unlike above, because this view is never closed and so does not delete itself.
  CGraphViewWnd view(2);
  QSignalSpy shown(&view, &CGraphViewWnd::Shown);
  view.Show("Graph of second stream", &session);
  // A failure is reported through Shown too, so a caller waiting for the result always has a
  // signal to act on.
  ASSERT_TRUE(Spin([&] { return shown.count() == 1; }));
  EXPECT_TRUE(FAILED(shown[0][0].value<HRESULT>()));
  EXPECT_FALSE(view.isVisible());
}

}  // namespace
