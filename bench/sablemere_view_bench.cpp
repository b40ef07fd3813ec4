// Sablemere shown: the 1080p raw pair compared by the program's dialog with
// PSNR and SSIM (PSNR alone with --psnr), both picture windows and the
// "Result" window in "Comparison" at 50 %,
// against the same session run headless over the same pair (raw sources
// through their media graphs either way), in the same run. Prints both wall
// times, their ratio (goal <= 1.5) and the user-interface thread's CPU time
// per pair. Run it under an X server (xvfb-run).
//
// The pair (1.9 GB) is made once in $TMPDIR/veloran-sablemere-bench and
// kept for later runs.

#include <time.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench/sablemere_bench_support.h"
#include "platform/gui/prompter.h"
#include "qualitycmp/core/control_states.h"
#include "qualitycmp/graph/graph_source_opener.h"
#include "qualitycmp/shell/maindlg/qt_session_prompter.h"
#include "qualitycmp/shell/maindlg/sablemere_dlg.h"
#include "qualitycmp/shell/windows/sablemere_window_set.h"

namespace {

namespace fs = std::filesystem;
using sablemere_bench::kFrames;
using sablemere_bench::kHeight;
using sablemere_bench::kWidth;

class PrintingPrompter final : public Prompter {
 public:
  QString AskOpenFile(QWidget*, const QString&) override { return {}; }
  QString AskSaveFile(QWidget*, const QString&, const QString&, const QString&, const QString&) override {
    return {};
  }
  void Message(QWidget*, const QString& text, const QString&, MessageIcon) override {
    std::fprintf(stderr, "message: %s\n", qPrintable(text));
  }
};

// Runs the event loop until `done` or `limitMs` since `clock` started,
// asleep between events as the program's own loop is (a loop that polls
// would spin this thread and count the spinning as its time).
template <class Done>
void RunEventsUntil(Done done, const QElapsedTimer& clock, qint64 limitMs) {
  QTimer wake;
  wake.start(5);
  while (!done() && clock.elapsed() < limitMs)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Seconds from opening to the end of the streams; -1 on failure.
double HeadlessSeconds(const fs::path& ref, const fs::path& dist, MetricPluginHost* plugins) {
  sablemere_bench::SilentPrompter prompter;
  GraphSourceOpener opener;
  SablemereSession session(plugins, &prompter, &opener);
  const auto start = std::chrono::steady_clock::now();
  session.LoadSettings(true);
  session.OpenFirstSource(dist.string(), "yuv", true);
  session.OpenSecondSource(ref.string(), "yuv", true);
  session.Run();
  if (!session.WaitForEndOfStream(std::chrono::minutes(10))) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Shown {
  double seconds = -1;
  double uiCpuSeconds = 0;
  int64_t pairs = 0;
};

Shown ShownSeconds(const fs::path& ref, const fs::path& dist, MetricPluginHost* plugins) {
  PrintingPrompter prompter;
  QtSessionPrompter sessionPrompter(&prompter);
  sessionPrompter.SetRawParametersAsker([](QWidget*, RawParameters* p) { return p->width > 0; });
  Shown shown;
  {
    SablemereWindowSet windows(&prompter);
    GraphSourceOpener opener(windows.Surfaces());
    SablemereSession session(plugins, &sessionPrompter, &opener);
    CSablemereDlg dialog(&session, &windows, &prompter, SablemereDialogs{}, QString());
    windows.Connect(&dialog, &session);
    sessionPrompter.SetWindow(&dialog);
    dialog.show();
    const double cpuStart = ThreadCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    dialog.LoadSettings(true);
    dialog.OpenFirstSource(QString::fromStdString(dist.string()), "yuv", true);
    dialog.OpenSecondSource(QString::fromStdString(ref.string()), "yuv", true);
    auto combo = [&](int id) { return dialog.findChild<QComboBox*>(QStringLiteral("id_%1").arg(id)); };
    // Both sources open before the display is chosen, as a user would.
    QElapsedTimer waited;
    waited.start();
    RunEventsUntil([&] { return windows.Exists(SablemereWindows::kResult); }, waited, 60000);
    combo(control_id::kVisualisation)->setCurrentIndex(SablemereSession::kComparison);
    combo(control_id::kScale)->setCurrentIndex(1);  // 50 %
    session.Run();
    RunEventsUntil([&] { return session.State().endOfStream; }, waited, 600000);
    if (!session.State().endOfStream) return shown;
    shown.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    shown.uiCpuSeconds = ThreadCpuSeconds() - cpuStart;
    shown.pairs = session.State().pairsComputed;
    sessionPrompter.Close();
  }
  return shown;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (QGuiApplication::platformName() == QStringLiteral("offscreen"))
    std::fprintf(stderr, "note: offscreen platform; run under xvfb-run for a real X server\n");
  const char* tmp = std::getenv("TMPDIR");
  const fs::path dir = fs::path(tmp ? tmp : "/tmp") / "veloran-sablemere-bench";
  fs::path ref, dist;
  if (!sablemere_bench::MakePair(dir, &ref, &dist)) {
    std::fprintf(stderr, "cannot make the picture pair\n");
    return 1;
  }
  const bool psnrOnly = argc > 1 && std::string(argv[1]) == "--psnr";
  sablemere_bench::UseOwnSettings(dir, "YV12", psnrOnly ? ";PSNR;" : ";PSNR;SSIM;");
  StoreRawSize(kWidth, kHeight);
  if (!sablemere_bench::RegisterComponents(SABLEMERE_COMPONENT_DIR, {"RawSource.so"})) return 1;
  MetricPluginHost plugins;
  sablemere_bench::LoadPlugins(&plugins, SABLEMERE_PLUGIN_DIR);

  // Both read the same files from the page cache: warm it once.
  HeadlessSeconds(ref, dist, &plugins);
  const double headless = HeadlessSeconds(ref, dist, &plugins);
  const Shown shown = ShownSeconds(ref, dist, &plugins);
  plugins.Free();
  if (headless <= 0 || shown.seconds <= 0 || shown.pairs <= 0) {
    std::fprintf(stderr, "a run failed\n");
    return 1;
  }
  std::printf("%d pairs %dx%d raw through media graphs, %s, platform %s\n", kFrames, kWidth, kHeight,
              psnrOnly ? "PSNR" : "PSNR and SSIM", qPrintable(QGuiApplication::platformName()));
  std::printf("headless session:                         %.3f s\n", headless);
  std::printf("shown (Comparison, 50 %%, three windows): %.3f s\n", shown.seconds);
  std::printf("ratio shown / headless:                   %.2f (goal <= 1.50)\n", shown.seconds / headless);
  std::printf("UI thread CPU per pair:                   %.2f ms (%lld pairs)\n",
              1000.0 * shown.uiCpuSeconds / double(shown.pairs), static_cast<long long>(shown.pairs));
  return 0;
}
