// The main dialog offscreen over a real session: its controls, the opening
// of sources by button, drop and command line, offsets, the display
// handlers over recorded windows, the menu, keys, help and closing.

#include "qualitycmp/shell/maindlg/sablemere_dlg.h"

#include <gtest/gtest.h>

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

namespace {

using test_support::ScopedRegistry;
using test_support::TempDir;

constexpr int kW = 352, kH = 288;

class RecordingPrompter final : public Prompter {
 public:
  QString AskOpenFile(QWidget*, const QString& filter) override {
    openFilters.push_back(filter);
    return answer;
  }
  QString AskOpenFileFrom(QWidget* parent, const QString& filter, const QString& start) override {
    starts.push_back(start);
    return AskOpenFile(parent, filter);
  }
  QString AskSaveFile(QWidget*, const QString&, const QString&, const QString&, const QString&) override {
    return {};
  }
  void Message(QWidget*, const QString& text, const QString& caption) override {
    messages.push_back(text);
    (void)caption;
  }
  bool AskYesNo(QWidget*, const QString& text, const QString&) override {
    questions.push_back(text);
    return false;
  }

  QString answer;
  QStringList openFilters, starts, messages, questions;
};

// What the dialog did to the windows.
class RecordingWindows final : public SablemereWindows {
 public:
  bool Exists(int number) const override { return exists.count(number) > 0; }
  void SetShown(int number, bool on) override { shown[number] = on; }
  void Scale(int number, double factor) override { scale[number] = factor; }
  void Raise(int number) override { raised.push_back(number); }
  QPoint TopLeft(int number) const override { return at.count(number) ? at.at(number) : QPoint(); }
  void MoveTo(int number, QPoint p) override { at[number] = p; }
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
  IndexingPoll PollIndexing() override {
    ++polls_;
    return {IndexingRuns(), polls_ * 100 / 3, !IndexingRuns()};
  }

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
  void Start(const std::string& metrics = ";PSNR;", const std::string& pluginFolder = QUALITYCMP_PLUGIN_DIR) {
    SablemereSettings s;
    s.metrics = metrics;
    ASSERT_TRUE(SaveSettings(s));
    ASSERT_TRUE(StoreRawSize(kW, kH));
    plugins.Load(pluginFolder, [](const std::string&) {});
    sessionPrompter = std::make_unique<QtSessionPrompter>(&prompter);
    sessionPrompter->SetRawParametersAsker([](QWidget*, RawParameters* p) { return p->width > 0; });
    session = std::make_unique<SablemereSession>(&plugins, sessionPrompter.get(), &opener);
    SablemereDialogs dialogs;
    dialogs.openUrl = [this](const QUrl& url) {
      opened.push_back(url);
      return true;
    };
    dialog = std::make_unique<CSablemereDlg>(session.get(), &windows, &prompter, dialogs,
                                             QString::fromStdString(folder.Path()));
    sessionPrompter->SetWindow(dialog.get());
  }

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
    auto done = std::make_shared<std::atomic<bool>>(false);
    session->Post([done] { *done = true; });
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
    return dialog->findChild<W*>(QStringLiteral("id_%1").arg(id));
  }

  void Drop(const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    // The drop goes to the widget that accepted the drag's entry.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dialog.get(), &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dialog.get(), &drop);
    Settle();
  }

  ScopedRegistry registry;
  TempDir folder;
  MetricPluginHost plugins;
  RecordingPrompter prompter;
  RecordingWindows windows;
  TestOpener opener;
  std::vector<QUrl> opened;
  std::unique_ptr<QtSessionPrompter> sessionPrompter;
  std::unique_ptr<SablemereSession> session;
  std::unique_ptr<CSablemereDlg> dialog;
};

TEST_F(DialogTest, CaptionButtonsAndToolTipsAreThoseOfTheDialog) {
  Start();
  EXPECT_EQ(dialog->windowTitle(), " Veloran Video Sablemere");
  struct Row {
    int id;
    const char* text;
    const char* tip;
  };
  const Row rows[] = {{1001, "...", "Load first VideoStream"},
                      {1003, "...", "Load second VideoStream"},
                      {1004, "Grf1", "View first graph"},
                      {1019, "Grf2", "View second graph"},
                      {1005, "Run", "Run"},
                      {1006, "Pause", "Pause"},
                      {1065, "|<", "Backward"},
                      {1062, ">", "Forward step for first stream"},
                      {1063, ">", "Forward step for second stream"},
                      {1031, ">", "Forward step for both streams"},
                      {1064, ">", ""},
                      {1030, "reset", "Reset all metrics"},
                      {1040, "...", "Dump results in .csv file"},
                      {1043, "X", "Stop dumping"}};
  for (const Row& row : rows) {
    auto* button = Find<QPushButton>(row.id);
    ASSERT_NE(button, nullptr) << row.id;
    EXPECT_EQ(button->text(), row.text) << row.id;
    EXPECT_EQ(button->toolTip(), row.tip) << row.id;
    EXPECT_FALSE(button->icon().isNull()) << row.id;
  }
  EXPECT_EQ(Find<QPushButton>(1067)->text(), "settings...");
  EXPECT_EQ(Find<QCheckBox>(1068)->toolTip(), "Set crop by mouse");
  EXPECT_EQ(Find<QCheckBox>(1066)->text(), "bind");
  for (int id : {1002, 1017, 1021, 1033, 1036, 1034, 1035, 1000, 1024})
    EXPECT_NE(Find<QLineEdit>(id), nullptr) << id;
  for (int id : {1044, 1045, 1048, 1049, 1050, 1051, 1052, 1053, 1046, 1054, 1055})
    EXPECT_NE(Find<QLabel>(id), nullptr) << id;
}

TEST_F(DialogTest, CombosSlidersAndSpinsStartAsTheTableSays) {
  Start();
  struct Row {
    int id;
    QStringList items;
    QString initial;
  };
  const Row rows[] = {{1012, {"YUV", "Y", "U", "V"}, "YUV"},
                      {1011, {"No visualisation", "No result window", "Comparison", "Subtraction"}, "Subtraction"},
                      {1037, {"Not use", "Normal", "Inverse"}, "Not use"},
                      {1042, {"25%", "50%", "100%", "200%"}, "100%"}};
  for (const Row& row : rows) {
    auto* combo = Find<QComboBox>(row.id);
    ASSERT_NE(combo, nullptr) << row.id;
    QStringList items;
    for (int k = 0; k < combo->count(); ++k) items << combo->itemText(k);
    EXPECT_EQ(items, row.items) << row.id;
    EXPECT_EQ(combo->currentText(), row.initial) << row.id;
  }
  for (int id : {1018, 1059}) {
    EXPECT_EQ(Find<QSlider>(id)->minimum(), 0);
    EXPECT_EQ(Find<QSlider>(id)->maximum(), 1000);
  }
  for (int id : {1074, 1076}) {
    EXPECT_EQ(Find<QSpinBox>(id)->minimum(), -1000);
    EXPECT_EQ(Find<QSpinBox>(id)->maximum(), 1000);
    EXPECT_EQ(Find<QSpinBox>(id)->value(), 0);
  }
  // Nothing to compare yet: the second source, the graphs and the
  // transport wait, also once the settings are read.
  LoadSettings();
  for (int id : {1003, 1004, 1019, 1005}) EXPECT_FALSE(Find<QPushButton>(id)->isEnabled()) << id;
  EXPECT_TRUE(Find<QPushButton>(1001)->isEnabled());
}

TEST_F(DialogTest, SystemMenuHoldsTheProgramsItemsInOrder) {
  Start();
  QStringList texts;
  QList<int> ids;
  for (QAction* action : dialog->SystemMenu()->actions()) {
    if (action->isSeparator()) continue;
    texts << action->text();
    ids << action->data().toInt();
  }
  EXPECT_EQ(texts, QStringList({"Align windows", "Settings...", "Task list...", "Close both streams",
                                "Close second stream", "About Veloran Video Sablemere"}));
  EXPECT_EQ(ids, QList<int>({32, 16, 112, 96, 128, 64}));
}

TEST_F(DialogTest, AYuvFirstSourceOpensRawWithoutAQuestion) {
  Start();
  LoadSettings();
  const std::string path = RawFile("clip.yuv");
  dialog->OpenFirstSource(QString::fromStdString(path), "yuv", false);
  Settle();
  EXPECT_TRUE(prompter.questions.isEmpty());
  EXPECT_EQ(Find<QLineEdit>(1002)->text().toStdString(), path);
  EXPECT_EQ(Find<QLabel>(1046)->text(), "352 x 288");
  EXPECT_EQ(Find<QLabel>(1055)->text(), "YV12");
  EXPECT_TRUE(Find<QPushButton>(1003)->isEnabled());
  EXPECT_FALSE(Find<QPushButton>(1005)->isEnabled());
}

TEST_F(DialogTest, DroppedFilesOpenByTheirWholePath) {
  struct Case {
    const char* name;
    std::vector<std::string> dropped;  // "" stands for a folder
    int opened;                         // index of the file that opens, -1 none
  };
  const Case cases[] = {{"uyvy file", {"deep/picture.uyvy"}, 0},
                        {"folder", {""}, -1},
                        {"folder then files", {"", "first.yuv", "second.yuv"}, 1},
                        {"missing file", {"gone.yuv"}, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    Start();
    LoadSettings();
    std::filesystem::create_directories(folder.File("deep"));
    QList<QUrl> urls;
    std::vector<std::string> paths;
    for (const std::string& name : c.dropped) {
      std::string path = name.empty() ? folder.Path() : folder.File(name);
      if (!name.empty() && name != "gone.yuv") RawFile(name);
      paths.push_back(path);
      urls << QUrl::fromLocalFile(QString::fromStdString(path));
    }
    Drop(urls);
    const std::string want = c.opened < 0 ? "" : paths[static_cast<size_t>(c.opened)];
    EXPECT_EQ(session->State().file1, want);
    EXPECT_TRUE(prompter.questions.isEmpty());
    if (c.opened >= 0) {
      EXPECT_EQ(dialog->FirstPathFolder().toStdString(), want);
    }
  }
}

TEST_F(DialogTest, ASecondDropOpensTheSecondSource) {
  Start();
  LoadSettings();
  const std::string first = RawFile("a.yuv"), second = RawFile("b.yuv");
  Drop({QUrl::fromLocalFile(QString::fromStdString(first))});
  Drop({QUrl::fromLocalFile(QString::fromStdString(second))});
  EXPECT_EQ(session->State().file2, second);
  EXPECT_EQ(dialog->SecondPathFolder().toStdString(), second);
  EXPECT_TRUE(Find<QPushButton>(1005)->isEnabled());
  EXPECT_TRUE(windows.Exists(SablemereWindows::kResult));
  // The offsets may move half the picture now.
  EXPECT_EQ(Find<QSpinBox>(1074)->maximum(), kH / 2);
  EXPECT_EQ(Find<QSpinBox>(1076)->minimum(), -kW / 2);
}

TEST_F(DialogTest, OffsetsSetTheCropToWhatBothPicturesCover) {
  Start();
  LoadSettings();
  OpenBoth();
  Find<QSpinBox>(1074)->setValue(4);
  Find<QSpinBox>(1076)->setValue(-6);
  Settle();
  EXPECT_EQ(Find<QComboBox>(1037)->currentText(), "Normal");
  EXPECT_EQ(Find<QLineEdit>(1033)->text(), "0");
  EXPECT_EQ(Find<QLineEdit>(1036)->text(), "1");
  EXPECT_EQ(Find<QLineEdit>(1034)->text(), "345");
  EXPECT_EQ(Find<QLineEdit>(1035)->text(), "283");
  const SessionState s = session->State();
  EXPECT_EQ(s.cropMode, 1);
  EXPECT_EQ(s.cropTexts.x2, "345");
  EXPECT_EQ(s.cropTexts.y2, "283");
  // Back to no offset: no crop.
  Find<QSpinBox>(1074)->setValue(0);
  Find<QSpinBox>(1076)->setValue(0);
  Settle();
  EXPECT_EQ(Find<QComboBox>(1037)->currentText(), "Not use");
}

TEST_F(DialogTest, SourcesSeenOpenLateLeaveACropSetSinceAlone) {
  Start();
  LoadSettings();
  // The session holds still while the dialog learns that both sources are
  // open; a crop set in the meantime (as a task list or a script would) is
  // newer than the state the dialog saw, and must stay.
  std::promise<void> gate;
  std::shared_future<void> held = gate.get_future().share();
  dialog->OpenFirstSource(QString::fromStdString(RawFile("a.yuv")), "yuv", false);
  dialog->OpenSecondSource(QString::fromStdString(RawFile("b.yuv")), "yuv", false);
  session->Post([held] { held.wait(); });
  const CropTexts crop{"16", "8", "96", "64"};
  session->SetCrop(kCropNormal, crop);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !Find<QLineEdit>(1017)->text().isEmpty(); }, 20000));
  gate.set_value();
  Settle();
  const SessionState s = session->State();
  EXPECT_EQ(s.cropMode, kCropNormal);
  EXPECT_EQ(s.cropTexts, crop);
  EXPECT_EQ(Find<QComboBox>(control_id::kCrop)->currentIndex(), kCropNormal);
}

TEST_F(DialogTest, AfterTheSecondSourcesIndexEveryControlComesBack) {
  Start();
  sessionPrompter->SetCaptionSetter([this](const QString& caption) { dialog->setWindowTitle(caption); });
  LoadSettings();
  for (const char* name : {"first.avi", "second.mpg"}) std::ofstream(folder.File(name)) << "media";
  dialog->OpenFirstSource(QString::fromStdString(folder.File("first.avi")), "avi", false);
  dialog->OpenSecondSource(QString::fromStdString(folder.File("second.mpg")), "mpg", false);
  Settle();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !session->State().indexing && !prompter.messages.isEmpty(); }, 20000));
  Settle();
  EXPECT_EQ(prompter.messages, QStringList({"Inxexing of second stream complete!"}));
  EXPECT_EQ(dialog->windowTitle(), "Veloran Video Sablemere");
  for (int id : {1005, 1065, 1031, 1062, 1063, 1030, 1040, 1011, 1012, 1042, 1037, 1066, 1074, 1076, 1018, 1059})
    EXPECT_TRUE(dialog->findChild<QWidget*>(QStringLiteral("id_%1").arg(id))->isEnabled()) << id;
}

TEST_F(DialogTest, ASecondSourceOfAnotherSizeIsRefused) {
  Start();
  LoadSettings();
  dialog->OpenFirstSource(QString::fromStdString(RawFile("a.yuv")), "yuv", false);
  const std::string other = folder.File("other.mp4");
  std::ofstream(other) << "media";
  dialog->OpenSecondSource(QString::fromStdString(other), "mp4", false);
  Settle();
  EXPECT_TRUE(prompter.messages.contains("VideoSize of Source 1 not equal VideoSize of Source 2!"));
  EXPECT_TRUE(session->State().file2.empty());
  EXPECT_TRUE(Find<QPushButton>(1003)->isEnabled());
  EXPECT_FALSE(windows.Exists(SablemereWindows::kResult));
}

TEST_F(DialogTest, WithoutAMetricTheFirstOpenButtonSaysSoAndTheSecondIsSilent) {
  struct Case {
    const char* name;
    std::string metrics;
    bool listMissing;
  };
  const Case cases[] = {{"nothing selected", ";Unknown;", false}, {"Metrics.ini missing", ";PSNR;", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    TempDir empty;
    Start(c.metrics, c.listMissing ? empty.Path() : QUALITYCMP_PLUGIN_DIR);
    LoadSettings();
    prompter.answer = QString::fromStdString(RawFile("a.yuv"));
    EXPECT_EQ(Find<QComboBox>(1020)->count(), 0);
    QTest::mouseClick(Find<QPushButton>(1001), Qt::LeftButton);
    EXPECT_EQ(prompter.messages, QStringList({"Not metrics selected! Select metric in settings."}));
    EXPECT_TRUE(prompter.openFilters.isEmpty());
    Find<QPushButton>(1003)->setEnabled(true);
    QTest::mouseClick(Find<QPushButton>(1003), Qt::LeftButton);
    EXPECT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.openFilters.isEmpty());
    prompter.messages.clear();
  }
}

TEST_F(DialogTest, TheOpenButtonsAskWithTheirFilters) {
  Start();
  LoadSettings();
  ASSERT_EQ(Find<QComboBox>(1020)->currentText(), "PSNR");
  prompter.answer = QString::fromStdString(RawFile("a.yuv"));
  QTest::mouseClick(Find<QPushButton>(1001), Qt::LeftButton);
  Settle();
  prompter.answer = QString::fromStdString(RawFile("b.yuv"));
  QTest::mouseClick(Find<QPushButton>(1003), Qt::LeftButton);
  Settle();
  EXPECT_EQ(prompter.openFilters, QStringList({" Source 1 (*.*)", " Source 2 (*.*)"}));
  EXPECT_EQ(session->State().file2, folder.File("b.yuv"));
  // Each asks again where its last choice was.
  QTest::mouseClick(Find<QPushButton>(1001), Qt::LeftButton);
  Settle();
  EXPECT_EQ(prompter.starts, QStringList({"", "", QString::fromStdString(folder.File("a.yuv"))}));
}

TEST_F(DialogTest, TheCommandLineFileOpensAtTheFirstPaintAndAMissingOneDoesNothing) {
  struct Case {
    const char* name;
    bool exists;
  };
  for (const Case& c : {Case{"present", true}, Case{"missing", false}}) {
    SCOPED_TRACE(c.name);
    TearDown();
    Start();
    const std::string path = c.exists ? RawFile("cmd.yuv") : folder.File("absent.yuv");
    dialog->SetCommandLineFile(QString::fromStdString(path));
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    QTest::qWait(50);
    Settle();
    EXPECT_EQ(session->State().file1, c.exists ? path : "");
    EXPECT_TRUE(prompter.messages.isEmpty());
    EXPECT_TRUE(prompter.questions.isEmpty());
    EXPECT_EQ(Find<QComboBox>(1020)->count(), 1);  // the settings were read
  }
}

TEST_F(DialogTest, RunAndPauseTakeTurnsAndSetTheControls) {
  Start();
  LoadSettings();
  OpenBoth();
  dialog->show();
  QTest::mouseClick(Find<QPushButton>(1005), Qt::LeftButton);
  EXPECT_TRUE(Find<QPushButton>(1005)->isHidden());
  EXPECT_FALSE(Find<QPushButton>(1006)->isHidden());
  EXPECT_FALSE(Find<QPushButton>(1001)->isEnabled());
  EXPECT_FALSE(Find<QComboBox>(1011)->isEnabled());
  QTest::mouseClick(Find<QPushButton>(1006), Qt::LeftButton);
  Settle();
  EXPECT_FALSE(Find<QPushButton>(1005)->isHidden());
  EXPECT_TRUE(Find<QPushButton>(1006)->isHidden());
  EXPECT_TRUE(Find<QPushButton>(1001)->isEnabled());
}

TEST_F(DialogTest, APairPlayedToItsEndShowsRunAndKeepsTheGraphButtonsUntilARewind) {
  Start();
  LoadSettings();
  OpenBoth();
  dialog->show();
  EXPECT_TRUE(Find<QPushButton>(1004)->isEnabled());
  // The short pair plays to its end and pauses there before the dialog
  // sees any state of the run: it must still end showing Run.
  const int64_t pairs = session->State().pairsComputed;
  QTest::mouseClick(Find<QPushButton>(1005), Qt::LeftButton);
  for (int k = 0; k < 4000 && !(session->State().held && session->State().pairsComputed > pairs + 1); ++k)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  Settle();
  EXPECT_FALSE(Find<QPushButton>(1005)->isHidden());
  EXPECT_TRUE(Find<QPushButton>(1006)->isHidden());
  EXPECT_FALSE(Find<QPushButton>(1004)->isEnabled());
  EXPECT_FALSE(Find<QPushButton>(1019)->isEnabled());
  QTest::mouseClick(Find<QPushButton>(1065), Qt::LeftButton);
  Settle();
  EXPECT_TRUE(Find<QPushButton>(1004)->isEnabled());
  EXPECT_TRUE(Find<QPushButton>(1019)->isEnabled());
}

TEST_F(DialogTest, AStepWhosePairIsDoneBeforeTheDialogLooksGivesTheButtonsBack) {
  Start();
  LoadSettings();
  OpenBoth();
  dialog->show();
  for (int id : {1031, 1062, 1063}) {
    SCOPED_TRACE(id);
    const int64_t pairs = session->State().pairsComputed;
    QTest::mouseClick(Find<QPushButton>(id), Qt::LeftButton);
    for (int k = 0; k < 4000 && !(!session->State().busy && session->State().pairsComputed > pairs); ++k)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Settle();
    EXPECT_TRUE(Find<QPushButton>(1031)->isEnabled());
  }
}

TEST_F(DialogTest, VisualisationShowsAndHidesTheWindows) {
  Start();
  LoadSettings();
  windows.exists = {1, 2};
  OpenBoth();
  using W = SablemereWindows;
  struct Case {
    int mode;
    bool sources, result;
  };
  for (const Case& c : {Case{0, false, false}, Case{1, true, false}, Case{2, true, true}, Case{3, true, true}}) {
    SCOPED_TRACE(c.mode);
    Find<QComboBox>(1011)->setCurrentIndex(c.mode);
    EXPECT_EQ(windows.shown[W::kFirst], c.sources);
    EXPECT_EQ(windows.shown[W::kSecond], c.sources);
    EXPECT_EQ(windows.shown[W::kResult], c.result);
    EXPECT_EQ(Find<QComboBox>(1042)->isEnabled(), c.mode != 0);
    EXPECT_EQ(Find<QComboBox>(1012)->isEnabled(), c.mode != 0);
  }
  Find<QComboBox>(1042)->setCurrentIndex(3);
  EXPECT_EQ(windows.scale[W::kFirst], 2.0);
  EXPECT_EQ(windows.scale[W::kResult], 2.0);
}

TEST_F(DialogTest, CropByMouseGoesToTheResultWindowOnly) {
  Start();
  LoadSettings();
  windows.exists = {1, 2};
  OpenBoth();
  Find<QComboBox>(1012)->setCurrentIndex(2);  // "U"
  Find<QComboBox>(1037)->setCurrentIndex(1);
  ASSERT_TRUE(Find<QCheckBox>(1068)->isEnabled());
  Find<QCheckBox>(1068)->setChecked(true);
  EXPECT_TRUE(windows.cropMode[SablemereWindows::kResult]);
  EXPECT_FALSE(windows.cropMode[SablemereWindows::kFirst]);
  EXPECT_EQ(Find<QComboBox>(1012)->currentText(), "YUV");
  // A drag in the "Result" window; the source windows have no point.
  windows.starts[SablemereWindows::kResult] = QPoint(50, 25);
  windows.ends[SablemereWindows::kResult] = QPoint(120, 90);
  dialog->CropStarted();
  dialog->CropMoved();
  Settle();
  EXPECT_EQ(Find<QLineEdit>(1033)->text(), "50");
  EXPECT_EQ(Find<QLineEdit>(1036)->text(), "25");
  EXPECT_EQ(Find<QLineEdit>(1034)->text(), "120");
  EXPECT_EQ(Find<QLineEdit>(1035)->text(), "90");
  EXPECT_EQ(session->State().cropTexts.x2, "120");
  // "Not use" switches it off.
  Find<QComboBox>(1037)->setCurrentIndex(0);
  EXPECT_FALSE(Find<QCheckBox>(1068)->isChecked());
  EXPECT_FALSE(windows.cropMode[SablemereWindows::kResult]);
}

TEST_F(DialogTest, AltDigitsRaiseTheWindowsAndAlignStacksThem) {
  Start();
  windows.exists = {1, 2, 3};
  windows.at = {{1, QPoint(0, 0)}, {2, QPoint(150, 0)}, {3, QPoint(350, 0)}};
  dialog->show();
  dialog->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
  for (int n = 1; n <= 3; ++n) QTest::keyClick(dialog.get(), static_cast<Qt::Key>(Qt::Key_0 + n), Qt::AltModifier);
  EXPECT_EQ(windows.raised, std::vector<int>({1, 2, 3}));
  windows.at[1] = QPoint(40, 60);
  dialog->SystemCommand(CSablemereDlg::kMenuAlign);
  EXPECT_EQ(windows.at[2], QPoint(40, 60));
  EXPECT_EQ(windows.at[3], QPoint(40, 60));
  EXPECT_EQ(windows.raised.back(), 1);
}

TEST_F(DialogTest, EnterDoesNothingAndCloseSavesTheWindowState) {
  Start();
  LoadSettings();
  OpenBoth();
  dialog->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
  QTest::keyClick(dialog.get(), Qt::Key_Return);
  EXPECT_TRUE(dialog->isVisible());
  Find<QComboBox>(1011)->setCurrentIndex(1);
  dialog->close();
  Settle();
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_TRUE(session->State().file1.empty());  // closed with its index files
  SablemereSettings stored;
  ASSERT_TRUE(LoadSablemereSettings(&stored));
  EXPECT_EQ(stored.visualisationMode, 1);
  EXPECT_EQ(stored.firstPathFolder, "");
}

TEST_F(DialogTest, HelpOpensThePageBesideTheProgramWhenItIsThere) {
  Start();
  dialog->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
  QTest::keyClick(dialog.get(), Qt::Key_F1);
  EXPECT_TRUE(opened.empty());
  std::ofstream(folder.File("Sablemere.html")) << "<html></html>";
  QTest::keyClick(dialog.get(), Qt::Key_F1);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], QUrl::fromLocalFile(QString::fromStdString(folder.File("Sablemere.html"))));
}

TEST_F(DialogTest, ALeftDragMovesTheDialog) {
  Start();
  dialog->move(100, 100);
  dialog->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
  const QPoint before = dialog->frameGeometry().topLeft();
  QWidget* area = dialog.get();
  QTest::mousePress(area, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  QMouseEvent move(QEvent::MouseMove, QPointF(35, 25), area->mapToGlobal(QPointF(35, 25)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(area, &move);
  QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier, QPoint(35, 25));
  EXPECT_EQ(dialog->frameGeometry().topLeft() - before, QPoint(30, 20));
}

TEST_F(DialogTest, CloseMenuItemsCloseTheSources) {
  Start();
  LoadSettings();
  OpenBoth();
  dialog->SystemCommand(CSablemereDlg::kMenuCloseSecond);
  Settle();
  EXPECT_TRUE(session->State().file2.empty());
  EXPECT_FALSE(session->State().file1.empty());
  EXPECT_FALSE(Find<QPushButton>(1005)->isEnabled());
  dialog->SystemCommand(CSablemereDlg::kMenuCloseBoth);
  Settle();
  EXPECT_TRUE(session->State().file1.empty());
  EXPECT_FALSE(Find<QPushButton>(1003)->isEnabled());
}

TEST_F(DialogTest, TheRawQuestionIsAskedOnTheWindowThreadAndNotAfterClosing) {
  Start();
  LoadSettings();
  const std::string odd = folder.File("clip.bin");  // no media source takes it
  dialog->OpenFirstSource(QString::fromStdString(odd), "bin", false);
  Settle();
  EXPECT_EQ(prompter.questions, QStringList({"Can't open file! Open it how RAW data?"}));
  EXPECT_TRUE(session->State().file1.empty());  // answered No
  // A closing program asks nothing more, and the session does not wait.
  sessionPrompter->Close();
  dialog->OpenFirstSource(QString::fromStdString(odd), "bin", false);
  Settle();
  EXPECT_EQ(prompter.questions.size(), 1);
}

}  // namespace
