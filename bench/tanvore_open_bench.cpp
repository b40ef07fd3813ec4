// Tanvore's main window opening a looped transport stream of gigabytes while
// the user scrolls its element list, as an engineer opening a broadcast
// capture would. The window is the real one, on the offscreen platform
// unless QT_QPA_PLATFORM names another.
//
// The input (TS H.264 + AAC looped by FFmpeg to the size asked for) is made
// in a temporary folder and deleted after use. While the parse runs, a
// heartbeat timer measures how late the user-interface thread answers, and
// the list is paged down, sent to its end and back to its top. Reported:
// time to the first listed rows, the heartbeat's worst and median lateness
// and the slowest scroll command during the parse, the element count seen
// growing, the parse's time, peak RSS, and RSS once a small file was opened
// instead (next to a fresh process that opened only that small file).
//
//   tanvore_open_bench [size in GiB, default 4]
//   tanvore_open_bench --small FILE RESULT     (the child: only the small file)

#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QKeyEvent>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "analyser/shell/analyzer_dlg.h"
#include "analyser/shell/element_view.h"
#include "bench/process_memory.h"
#include "bench/looped_file.h"
#include "bench/spawned.h"

namespace {

namespace fs = std::filesystem;

constexpr int kHeartbeatMs = 5;
constexpr int kScrollPeriodMs = 40;

// Messages are printed, never shown: a box would hold the run.
class PrintingPrompter final : public Prompter {
 public:
  QString AskOpenFile(QWidget*, const QString&) override { return {}; }
  QString AskSaveFile(QWidget*, const QString&, const QString&, const QString&, const QString&) override { return {}; }
  void Message(QWidget*, const QString& text, const QString& caption, MessageIcon) override {
    std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
  }
};

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

bool ParseEnded(CAnalyzerDlg& dlg) {
  auto* progress = dlg.findChild<QGroupBox*>(QStringLiteral("id_1043"));
  return !dlg.IsOpening() && !dlg.IsParsing() && progress && progress->title().contains(QStringLiteral("( "));
}

// Runs the event loop until done() or the time runs out; false on time out.
template <class Done>
bool RunUntil(Done done, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > timeoutMs) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

void SendKey(QWidget* target, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
}

int SmallOnly(const std::string& small, const std::string& result) {
  CAnalyzerDlg dlg(QString(), std::make_unique<PrintingPrompter>());
  dlg.show();
  dlg.OpenStream(QString::fromStdString(small));
  if (!RunUntil([&] { return ParseEnded(dlg); }, 60000)) return 1;
  std::ofstream(result) << bench_memory::CurrentRssKb() << '\n';
  return 0;
}

int OpenWhileScrolling(const fs::path& dir, double gib) {
  const fs::path file = dir / "looped.ts";
  const std::string fixture = std::string(VELORAN_TESTDATA_DIR) + "/ts_h264_aac.ts";
  const std::string small = std::string(VELORAN_TESTDATA_DIR) + "/ts_mpeg2_mp2.ts";
  if (!looped_file::WriteLoopedTransportStream(file, fixture, static_cast<uint64_t>(gib * double(1ULL << 30)))) {
    std::printf("cannot make the looped file\n");
    return 1;
  }
  const double fileGib = double(fs::file_size(file)) / double(1ULL << 30);
  double load[3] = {};
  if (getloadavg(load, 3) > 0) std::printf("load average %.2f %.2f %.2f\n", load[0], load[1], load[2]);

  CAnalyzerDlg dlg(QString(), std::make_unique<PrintingPrompter>());
  dlg.show();
  RunUntil([] { return false; }, 200);  // the window shows and settles
  const long rssBefore = bench_memory::CurrentRssKb();

  QElapsedTimer clock;
  clock.start();
  dlg.OpenStream(QString::fromStdString(file.string()));

  double firstRowsS = -1;
  std::vector<double> lateness;  // ms past each heartbeat's due time
  std::vector<double> scrollMs;  // time each scroll command held the thread
  std::vector<std::pair<double, int64_t>> growth;
  qint64 lastBeat = clock.nsecsElapsed();
  QTimer heartbeat;
  heartbeat.setTimerType(Qt::PreciseTimer);
  heartbeat.setInterval(kHeartbeatMs);
  QObject::connect(&heartbeat, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    lateness.push_back(std::max(0.0, double(now - lastBeat) / 1e6 - kHeartbeatMs));
    lastBeat = now;
    if (firstRowsS < 0 && dlg.View()->PaintedRows() > 0) firstRowsS = double(now) / 1e9;
    if (growth.empty() || double(now) / 1e9 - growth.back().first >= 1.0)
      growth.emplace_back(double(now) / 1e9, dlg.Store().Count());
  });
  int tick = 0;
  QTimer scroller;
  scroller.setInterval(kScrollPeriodMs);
  QObject::connect(&scroller, &QTimer::timeout, [&] {
    // Mostly paging down, now and then to the end and back to the top.
    const int key = ++tick % 25 == 0 ? Qt::Key_Home : tick % 10 == 0 ? Qt::Key_End : Qt::Key_PageDown;
    const qint64 start = clock.nsecsElapsed();
    SendKey(&dlg, key);
    dlg.View()->repaint();
    scrollMs.push_back(double(clock.nsecsElapsed() - start) / 1e6);
  });
  heartbeat.start();
  scroller.start();
  const bool ended = RunUntil([&] { return ParseEnded(dlg); }, 3600 * 1000);
  heartbeat.stop();
  scroller.stop();
  const double parseS = clock.nsecsElapsed() / 1e9;
  const int64_t elements = dlg.Store().Count();
  const long peakKb = bench_memory::PeakRssKb();
  const long afterParseKb = bench_memory::CurrentRssKb();

  std::printf("%.2f GiB TS H.264 + AAC: %s after %.2f s, %lld elements\n", fileGib,
              ended ? "parse complete" : "parse did not end", parseS, static_cast<long long>(elements));
  std::printf("first listed rows after %.3f s\n", firstRowsS);
  std::printf("user-interface thread: heartbeat every %d ms, lateness worst %.1f ms, median %.2f ms, "
              "%zu beats late by more than 100 ms\n",
              kHeartbeatMs, lateness.empty() ? 0 : *std::max_element(lateness.begin(), lateness.end()),
              Median(lateness), static_cast<size_t>(std::count_if(lateness.begin(), lateness.end(),
                                                                  [](double ms) { return ms > 100; })));
  std::printf("scroll commands: %zu, slowest %.1f ms, median %.2f ms\n", scrollMs.size(),
              scrollMs.empty() ? 0 : *std::max_element(scrollMs.begin(), scrollMs.end()), Median(scrollMs));
  std::printf("elements seen:");
  for (size_t i = 0; i < growth.size(); i += std::max<size_t>(1, growth.size() / 10))
    std::printf(" %.0fs:%lld", growth[i].first, static_cast<long long>(growth[i].second));
  std::printf("\n");
  std::printf("RSS before open %.1f MiB, after the parse %.1f MiB, peak %.1f MiB (%.1f MiB/GiB, %.1f bytes/element)\n",
              rssBefore / 1024.0, afterParseKb / 1024.0, peakKb / 1024.0, peakKb / 1024.0 / fileGib,
              elements ? double(peakKb) * 1024 / double(elements) : 0.0);

  // Another file opened instead gives the large one's memory back.
  dlg.OpenStream(QString::fromStdString(small));
  const bool smallEnded = RunUntil([&] { return ParseEnded(dlg) && dlg.FilePath().endsWith("ts_mpeg2_mp2.ts"); },
                                   60000);
  const long afterSmallKb = bench_memory::CurrentRssKb();
  const fs::path result = dir / "result";
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const spawned::Result fresh = spawned::Run({self, "--small", small, result.string()});
  long freshKb = 0;
  std::ifstream(result) >> freshKb;
  std::printf("after opening a small file: %s, RSS %.1f MiB (a fresh process with it: %s%.1f MiB)\n",
              smallEnded ? "parsed" : "not parsed", afterSmallKb / 1024.0, fresh.status == 0 ? "" : "failed, ",
              freshKb / 1024.0);
  return ended ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tanvore"));
  QApplication::setOrganizationName(QStringLiteral("Veloran"));
  if (argc == 4 && std::strcmp(argv[1], "--small") == 0) return SmallOnly(argv[2], argv[3]);

  // The window keeps its placement and settings in a registry of the run's
  // own, not in the user's.
  const fs::path dir = fs::temp_directory_path() / ("tanvore_open_bench_" + std::to_string(getpid()));
  fs::create_directories(dir / "registry");
  setenv("VELORAN_REGISTRY_DIR", (dir / "registry").c_str(), 1);
  const int status = OpenWhileScrolling(dir, argc > 1 ? std::stod(argv[1]) : 4.0);
  fs::remove_all(dir);
  return status;
}
