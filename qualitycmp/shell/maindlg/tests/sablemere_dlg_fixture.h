/*
 * Runs the real dialog and session against recorded surroundings, so tests can look at what the
 * dialog asked for and did. Start stores settings, loads the plug-ins and builds prompter, session
 * and dialog in that order; TearDown takes them apart the other way round. Tests then act through
 * the controls or the dialog's methods and call Settle before checking, because the session does
 * its work on posted tasks. TestOpener decides by path what kind of source the session gets.
 */
#pragma once
// The main dialog offscreen over a real session, for its tests: recorded
// questions and windows, sources made in memory or from raw files.

#include "qualitycmp/shell/maindlg/sablemere_dlg.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include "platform/gui/prompter.h"
#include "qualitycmp/core/metric_plugins.h"
#include "qualitycmp/core/result_picture.h"
#include "qualitycmp/core/sablemere_settings.h"
#include "qualitycmp/core/source_indexing.h"
#include "qualitycmp/core/tests/memory_source.h"
#include "qualitycmp/core/tests/session_fixture.h"
#include "qualitycmp/shell/maindlg/qt_session_prompter.h"
#include "tests/support/temp_dir.h"

namespace sablemere_dlg_test {

using test_support::ScopedRegistry;
using test_support::TempDir;

// Start stores this as the raw size and RawFile writes pictures of it; the two must agree.
constexpr int kW = 352, kH = 288;

class RecordingPrompter final : public Prompter {
 public:
  QString AskOpenFile(QWidget*, const QString& filter) override {
    openFilters.push_back(filter);
    return answer;
  }
  // Passes on to AskOpenFile, so one call adds an entry to both starts and openFilters.
  QString AskOpenFileFrom(QWidget* parent, const QString& filter, const QString& start) override {
    starts.push_back(start);
    return AskOpenFile(parent, filter);
  }
  QString AskSaveFile(QWidget*, const QString&, const QString&, const QString&, const QString&) override {
    return {};
  }
  void Message(QWidget*, const QString& text, const QString& caption, MessageIcon icon) override {
    messages.push_back(text);
    icons.push_back(icon);
    (void)caption;
  }
  // Questions are recorded and answered with no, so a test cannot reach what follows a yes through
  // this prompter.
  bool AskYesNo(QWidget*, const QString& text, const QString&) override {
    questions.push_back(text);
    return false;
  }

  QString answer;
  QStringList openFilters, starts, messages, questions;
  std::vector<MessageIcon> icons;  // of each message
};

// What the dialog did to the windows.
class RecordingWindows final : public SablemereWindows {
 public:
  bool Exists(int number) const override { return exists.count(number) > 0; }
  void SetShown(int number, bool on) override { shown[number] = on; }
  void Scale(int number, double factor) override { scale[number] = factor; }
  void Raise(int number) override { raised.push_back(number); }
  // The method is const, so operator[] is not available, and at would throw for a window that was
  // never moved; hence the count first.
  QPoint TopLeft(int number) const override { return at.count(number) ? at.at(number) : QPoint(); }
  void MoveTo(int number, QPoint p) override { at[number] = p; }
  // Keeps only whether the window exists and drops the size, so Exists(kResult) follows the
  // dialog's create and destroy calls.
  void CreateResult(int, int) override { exists.insert(kResult); }
  void DestroyResult() override { exists.erase(kResult); }
  void ShowResult(std::shared_ptr<const RgbPicture>) override {}
  void SetCropMode(int number, bool on) override { cropMode[number] = on; }
  QPoint CropStart(int number) const override { return starts.count(number) ? starts.at(number) : QPoint(-1, -1); }
  QPoint CropEnd(int number) const override { return ends.count(number) ? ends.at(number) : QPoint(-1, -1); }

  std::set<int> exists;
  std::map<int, bool> shown, cropMode;
  std::map<int, double> scale;
  std::map<int, QPoint> at, starts, ends;
  std::vector<int> raised;
};

// A memory source whose index takes a few polls to build and then attaches.
class IndexedPairSource final : public PairSource, public SourceIndexing {
 public:
  IndexedPairSource(int number, SourceEventSink* sink) : inner_(number, sink, session_test::MemorySourceParams{}) {}

  bool IndexingRuns() const override { return polls_ < 3; }
  // Counts the poll first and then reports whether indexing still runs, the percentage and whether
  // it is complete. The first poll gives true, 33, false; the second true, 66, false; the third
  // false, 100, true.
  IndexingPoll PollIndexing() override {
    ++polls_;
    return {IndexingRuns(), polls_ * 100 / 3, !IndexingRuns()};
  }

  // From here on calls go straight to the inner source, which exists from construction, so nothing
  // is held back while indexing still runs.
  void Run() override { inner_.Run(); }
  void Pause() override { inner_.Pause(); }
  void Stop(uint64_t epoch) override { inner_.Stop(epoch); }
  HRESULT Seek(int64_t picture, uint64_t epoch) override { return inner_.Seek(picture, epoch); }
  void Release() override { inner_.Release(); }
  void SetBypass(bool bypass) override { inner_.SetBypass(bypass); }
  void SetOffset(int rows, int columns) override { inner_.SetOffset(rows, columns); }
  void SetOutline(const SourceOutline& outline) override { inner_.SetOutline(outline); }
  void SetChannel(int channel) override { inner_.SetChannel(channel); }
  void SetVisible(bool visible) override { inner_.SetVisible(visible); }
  int Width() const override { return inner_.Width(); }
  int Height() const override { return inner_.Height(); }
  int Format() const override { return inner_.Format(); }
  int64_t Frames() const override { return inner_.Frames(); }
  int PositionPerMille() const override { return inner_.PositionPerMille(); }
  bool Positionable() const override { return inner_.Positionable(); }
  const CVideoFrame& LatestPicture() const override { return inner_.LatestPicture(); }

 private:
  session_test::MemoryPairSource inner_;
  int polls_ = 0;
};

// Raw files open from disk; any other file opens as a 16 × 8 memory source,
// indexed first when its name ends in ".mpg".
class TestOpener final : public SourceOpener {
 public:
  std::unique_ptr<PairSource> OpenMediaFile(const SourceRequest& r, HRESULT* hr) override {
    // A test has to create the file even though a memory source never reads it. The ending is
    // compared exactly, so "a.mpg" is indexed and "a.MPG" is not.
    if (!std::filesystem::exists(r.path)) {
      *hr = E_FAIL;
      return nullptr;
    }
    if (r.path.ends_with(".mpg")) return std::make_unique<IndexedPairSource>(r.number, r.events);
    return std::make_unique<session_test::MemoryPairSource>(r.number, r.events, session_test::MemorySourceParams{});
  }
  std::unique_ptr<PairSource> OpenMediaFileBySystem(const SourceRequest&, HRESULT* hr) override {
    *hr = E_FAIL;
    return nullptr;
  }
  std::unique_ptr<PairSource> OpenRawFile(const SourceRequest& r, const RawParameters& p, std::string* m) override {
    auto source = std::make_unique<RawPairSource>(r.number, r.events);
    if (!source->Open(r.path, p, m)) return nullptr;
    return source;
  }
  std::unique_ptr<PairSource> OpenGraphFile(const SourceRequest&, HRESULT* hr) override {
    *hr = E_FAIL;
    return nullptr;
  }
  HRESULT SaveGraph(PairSource&, const std::string&) override { return E_FAIL; }
};

// The dialog over a session with the given plug-in folder ("" for the
// built plug-ins) and stored metrics.
class DialogTest : public ::testing::Test {
 protected:
  // The settings and the raw size are stored before the session and dialog exist, so both start
  // from them. An ASSERT that fails in here ends only Start, not the calling test.
  void Start(const std::string& metrics = ";PSNR;", const std::string& pluginFolder = QUALITYCMP_PLUGIN_DIR) {
    SablemereSettings s;
    s.metrics = metrics;
    ASSERT_TRUE(SaveSettings(s));
    ASSERT_TRUE(StoreRawSize(kW, kH));
    plugins.Load(pluginFolder, [](const std::string&) {});
    sessionPrompter = std::make_unique<QtSessionPrompter>(&prompter);
    // Stands in for the raw parameters dialog: it accepts what it is offered as long as the width
    // is positive.
    sessionPrompter->SetRawParametersAsker([](QWidget*, RawParameters* p) { return p->width > 0; });
    session = std::make_unique<SablemereSession>(&plugins, sessionPrompter.get(), &opener);
    SablemereDialogs dialogs;
    dialogs.openUrl = [this](const QUrl& url) {
      opened.push_back(url);
      return openUrlWorks;
    };
    // Looks at the taskList member when the command runs, not now, so a test may set it after
    // Start. Left unset, the task list returns at once.
    dialogs.taskList = [this](QWidget* parent) {
      if (taskList) taskList(parent);
    };
    dialog = std::make_unique<CSablemereDlg>(session.get(), &windows, &prompter, dialogs,
                                             QString::fromStdString(folder.Path()));
    // The session needs the prompter and the dialog needs the session, so the prompter learns its
    // window last.
    sessionPrompter->SetWindow(dialog.get());
  }

  // Each step removes the user before what it uses: the prompter is closed while its window still
  // exists, the dialog goes before the session it points to, and the session before the plug-ins
  // are freed. The check covers a test that never called Start.
  void TearDown() override {
    if (sessionPrompter) sessionPrompter->Close();
    dialog.reset();
    session.reset();
    plugins.Free();
  }

  // Loads the settings as the first paint does and waits for the metrics.
  void LoadSettings() {
    dialog->LoadSettings(true);
    Settle();
  }

  // Everything posted has run and its state reached the dialog. The
  // window thread keeps handling events meanwhile: the session may be
  // asking it a question.
  void Settle() {
    // The flag is shared with the posted task, which may still run after a timeout has ended this
    // function; a local variable would be gone by then.
    auto done = std::make_shared<std::atomic<bool>>(false);
    session->Post([done] { *done = true; });
    // Waits up to 20 seconds while events are handled. The short wait after it lets state that was
    // queued for the dialog arrive.
    ASSERT_TRUE(QTest::qWaitFor([&] { return done->load(); }, 20000));
    QTest::qWait(20);
    QApplication::processEvents();
  }

  std::string RawFile(const std::string& name, int frames = 3) {
    session_test::WriteRawFile(folder.File(name), kW, kH, frames, 10, 128);
    return folder.File(name);
  }

  void OpenBoth() {
    dialog->OpenFirstSource(QString::fromStdString(RawFile("a.yuv")), "yuv", false);
    dialog->OpenSecondSource(QString::fromStdString(RawFile("b.yuv")), "yuv", false);
    Settle();
    ASSERT_FALSE(session->State().file2.empty());
  }

  template <class W>
  W* Find(int id) {
    // Gives null both for an unknown id and for a control of another type, so W has to match the
    // widget: Find<QPushButton>(1005) looks for a button named "id_1005".
    return dialog->findChild<W*>(QStringLiteral("id_%1").arg(id));
  }

  void Drop(const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    // The drop goes to the widget that accepted the drag's entry.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dialog.get(), &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers at once, so the local data outlives both events; only the opening of the
    // files is left for Settle.
    QApplication::sendEvent(dialog.get(), &drop);
    Settle();
  }

  // Members are destroyed in reverse order, so the registry, folder, windows and opener outlast
  // the session and dialog that were given pointers to them.
  ScopedRegistry registry;
  TempDir folder;
  MetricPluginHost plugins;
  RecordingPrompter prompter;
  RecordingWindows windows;
  TestOpener opener;
  std::vector<QUrl> opened;
  bool openUrlWorks = true;  // whether the desktop opens what it is given
  std::function<void(QWidget*)> taskList;  // the task-list dialog's stand-in
  std::unique_ptr<QtSessionPrompter> sessionPrompter;
  std::unique_ptr<SablemereSession> session;
  std::unique_ptr<CSablemereDlg> dialog;
};

}  // namespace sablemere_dlg_test
