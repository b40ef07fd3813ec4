// Pelisk's shell widgets at work: one chart paint of 640 bars with their
// stacked parts and all three bitrate lines, as each picture of a playback
// repaints it; and 10,000 keystrokes typed into the time mask of the
// find-frame dialog, on the model alone and through the line edit; and the
// main dialog's handling of one shown picture (chart refresh, frame fields,
// Picture page) on an open stream. There is no FFmpeg counterpart; the
// goals are absolute budgets.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <cstdio>
#include <memory>
#include <vector>

#include "bench/seconds_reporter.h"
#include "mainprog/shell/chart/chart_painter.h"
#include "mainprog/shell/find/mask_line_edit.h"
#include "mainprog/shell/find/time_mask_edit.h"
#include "mainprog/backend/graph/component_loader.h"
#include "mainprog/backend/graph/graph_manager_ports.h"
#include "mainprog/enginewindow/engine_views.h"
#include "mainprog/shell/mainwnd/vantopel_dlg.h"
#include "platform/dshow/registration.h"
#include "platform/gui/prompter.h"
#include "tests/support/temp_dir.h"

namespace {

// 10,000 pictures of varied sizes, statistics and averages; the cursor in
// the middle of the shown page.
class BenchStream : public ChartSource {
 public:
  BenchStream() {
    for (int32_t i = 0; i < 10'000; ++i) {
      FrameRecord r;
      r.index = r.number = i;
      r.type = i % 12 == 0 ? kFrameI : i % 3 == 0 ? kFrameP : kFrameB;
      r.size = 2000 + (i * 7919) % 60'000;
      r.stats.coefficientBits = r.size * 4;
      r.stats.mvBits = r.size;
      r.stats.intraPredBits = r.size / 2;
      r.runningAverage = 20'000 + (i * 31) % 5000;
      r.windowAverage = 15'000 + (i * 977) % 30'000;
      frames_.push_back(r);
    }
  }
  bool IsOpen() const override { return true; }
  int32_t FrameCount() const override { return static_cast<int32_t>(frames_.size()); }
  std::optional<FrameRecord> Frame(int32_t i) const override {
    if (i < 0 || i >= FrameCount()) return std::nullopt;
    return frames_[static_cast<size_t>(i)];
  }
  int32_t CurrentIndex() const override { return 5320; }
  uint32_t ChartMaximum() const override { return 62'000; }
  uint32_t LargestSize() const override { return 62'000; }
  int32_t AverageSize() const override { return 31'000; }

 private:
  std::vector<FrameRecord> frames_;
};

void ChartPaint(benchmark::State& state) {
  const BenchStream stream;
  AppSettings settings;
  settings.m_bCBTCoeffVisible = settings.m_bCBMVVisible = settings.m_bCBIPredVisible = 1;
  settings.m_bBRLinesAvgVisible = settings.m_bBRLinesCurVisible = settings.m_bBRLinesMomVisible = 1;
  const ChartPainter painter(stream, settings);
  // Zoom 4 shows 640 bars; parts are drawn up to zoom 2, so both are timed.
  const int zoom = static_cast<int>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(painter.Paint(5000, zoom));
}

// A time typed digit by digit (stepping over the separators by itself),
// then taken back with backspace, over and over: 18 keys a round.
constexpr char kRound[] = "010203004\b\b\b\b\b\b\b\b\b";
constexpr int kKeystrokes = 10'000;

void KeystrokesOnTheModel(benchmark::State& state) {
  TimeMaskEdit edit;
  edit.InitMask();
  for (auto _ : state) {
    for (int k = 0; k < kKeystrokes; ++k) edit.Char(static_cast<unsigned char>(kRound[k % (sizeof kRound - 1)]));
    benchmark::DoNotOptimize(edit.Text().data());
  }
}

// The line edit's own key handling, reached directly.
class BenchLineEdit : public MaskLineEdit {
 public:
  using MaskLineEdit::MaskLineEdit;
  void Press(QKeyEvent* key) { keyPressEvent(key); }
};

std::vector<std::unique_ptr<QKeyEvent>> RoundOfKeys() {
  std::vector<std::unique_ptr<QKeyEvent>> keys;
  for (const char* c = kRound; *c; ++c) {
    if (*c == '\b')
      keys.push_back(std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, "\b"));
    else
      keys.push_back(
          std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_0 + (*c - '0'), Qt::NoModifier, QString(QChar(*c))));
  }
  return keys;
}

// Qt's own line edit typing the same keys (inserting, then erasing): what
// any typed key costs a line edit, the yardstick of the masked one.
class PlainLineEdit : public QLineEdit {
 public:
  void Press(QKeyEvent* key) { keyPressEvent(key); }
};

void KeystrokesThroughAPlainLineEdit(benchmark::State& state) {
  PlainLineEdit edit;
  const auto keys = RoundOfKeys();
  for (auto _ : state) {
    edit.setText({});  // each round starts with an empty undo history
    for (int k = 0; k < kKeystrokes; ++k) edit.Press(keys[static_cast<size_t>(k) % keys.size()].get());
    benchmark::DoNotOptimize(edit.text().size());
  }
}

// range(0) 0: the edit's key handler alone; 1: each key sent as an event,
// so Qt first matches it against every shortcut, as it does for any edit.
void KeystrokesThroughTheLineEdit(benchmark::State& state) {
  TimeMaskEdit model;
  model.InitMask();
  BenchLineEdit edit(&model);
  model.SetBeep({});
  const auto keys = RoundOfKeys();
  const bool sent = state.range(0) != 0;
  for (auto _ : state) {
    for (int k = 0; k < kKeystrokes; ++k) {
      QKeyEvent* key = keys[static_cast<size_t>(k) % keys.size()].get();
      if (sent)
        QApplication::sendEvent(&edit, key);
      else
        edit.Press(key);
    }
    benchmark::DoNotOptimize(edit.text().size());
  }
}

struct QuietPrompter : Prompter {
  QString AskOpenFile(QWidget*, const QString&) override { return {}; }
  QString AskSaveFile(QWidget*, const QString&, const QString&, const QString&, const QString&) override { return {}; }
  void Message(QWidget*, const QString&, const QString&, MessageIcon) override {}
};

// One WM_USER+2 on the GUI thread with ves_mpeg2.m2v open and the
// information window on the Picture page.
void PictureShown(benchmark::State& state) {
  test_support::ScopedRegistry registry;
  test_support::TempDir tmp;
  RegisterBuiltinClasses();
  SetAppDirectoryForTesting(PELISK_PROGRAM_FOLDER);
  AppSettings settings;
  settings.m_bUseCustomTmpDir = 1;
  settings.m_strCustomTmpDir = tmp.Path();
  settings.m_bDlgInfoVisible = 1;
  settings.m_nDlgInfoPage = 1;
  settings.m_bBRLinesAvgVisible = settings.m_bBRLinesCurVisible = settings.m_bBRLinesMomVisible = 1;
  SettingsStore store;
  EngineViews views;
  QuietPrompter prompter;
  {
    CVantopelDlg dialog(settings, &store, &views, &prompter);
    dialog.show();
    dialog.OpenMediaFile(std::string(VELORAN_TESTDATA_DIR) + "/ves_mpeg2.m2v");
    while (dialog.Files().Opening()) QApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!dialog.Files().FileOpen()) state.SkipWithError("the stream did not open");
    for (int i = 0; i < 50; ++i) QApplication::processEvents();
    // The repaints it asks for are counted too.
    for (auto _ : state) {
      dialog.OnEngineMessage(static_cast<int>(EngineMessage::kPictureShown));
      QApplication::processEvents();
    }
    dialog.CloseMediaFile();
  }
  SetAppDirectoryForTesting({});
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::RegisterBenchmark("chart/paint_640_bars", ChartPaint)->Arg(4)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("chart/paint_160_bars_with_parts", ChartPaint)->Arg(2)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("dialog/picture_shown", PictureShown)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("mask/10000_keys_model", KeystrokesOnTheModel)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("mask/10000_keys_line_edit", KeystrokesThroughTheLineEdit)
      ->Arg(0)
      ->Arg(1)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("mask/10000_keys_plain_qlineedit", KeystrokesThroughAPlainLineEdit)
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  SecondsReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nOne core:\n");
  const struct {
    const char* name;
    double budgetMs;
  } goals[] = {
      {"chart/paint_640_bars/4", 2},
      {"chart/paint_160_bars_with_parts/2", 2},
      {"dialog/picture_shown", 2},
      {"mask/10000_keys_model", 10},
      {"mask/10000_keys_line_edit/0", 10},
  };
  for (const auto& g : goals)
    if (const double s = reporter.Seconds(g.name); s > 0)
      std::printf("  %-36s %7.3f ms  budget %4.1f ms  %s\n", g.name, s * 1e3, g.budgetMs,
                  s * 1e3 <= g.budgetMs ? "met" : "MISSED");
  if (const double s = reporter.Seconds("mask/10000_keys_line_edit/0"),
      plain = reporter.Seconds("mask/10000_keys_plain_qlineedit");
      s > 0 && plain > 0)
    std::printf("  %-36s %7.3f ms  masked / plain QLineEdit: %.2f\n", "mask/10000_keys_plain_qlineedit", plain * 1e3,
                s / plain);
  // Qt's shortcut matching of each sent key is the same for every line edit.
  if (const double s = reporter.Seconds("mask/10000_keys_line_edit/1"); s > 0)
    std::printf("  %-36s %7.3f ms  (with Qt's shortcut matching; no budget)\n", "mask/10000_keys_line_edit/1", s * 1e3);
  benchmark::Shutdown();
  return 0;
}
