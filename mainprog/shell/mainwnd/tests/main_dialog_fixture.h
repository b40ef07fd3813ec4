/*
 * Builds the main dialog for a test in surroundings it can control, and gives the test ways to
 * drive it and wait for it. Messages and file questions end up in a recording prompter, and file
 * URLs meant for the desktop in a recorder. Opening a file is asynchronous, so tests start it and
 * then spin the event loop until the dialog is no longer opening. Settings enter through the
 * constructor, so changing them means calling Make again, which replaces the dialog but keeps the
 * store, views and recorders.
 */
#pragma once
// The main dialog offscreen over the real engine and components, with a
// prompter that records what it is asked and answers as scripted.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QDesktopServices>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <string>

#include "mainprog/backend/graph/component_loader.h"
#include "mainprog/backend/qt/engine_bridge.h"
#include "mainprog/backend/qt/tests/event_loop.h"
#include "mainprog/enginewindow/engine_views.h"
#include "mainprog/shell/mainwnd/vantopel_dlg.h"
#include "platform/com/module_loader.h"
#include "platform/gui/prompter.h"
#include "tests/dshow/temp_registry.h"
#include "tests/support/temp_dir.h"

namespace pelisk_test {

// Takes the URLs the program hands to the desktop, so that no test opens
// a browser.
class UrlRecorder : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
 public slots:
  // Qt calls this by name through the URL handler, so it has to remain a slot of a Q_OBJECT class.
  void Open(const QUrl& url) { opened << url; }
};

struct RecordingPrompter : Prompter {
  struct SaveQuestion {
    QString filter, defaultSuffix, initialName, title;
  };
  QString AskOpenFile(QWidget*, const QString&) override { return {}; }
  QString AskOpenFileTitled(QWidget*, const QString& filter, const QString& title,
                            const QString& defaultSuffix) override {
    opens.push_back({filter, defaultSuffix, QString(), title});
    return {};
  }
  QString AskSaveFile(QWidget*, const QString& filter, const QString& defaultSuffix, const QString& initialName,
                      const QString& title) override {
    saves.push_back({filter, defaultSuffix, initialName, title});
    // Empty unless the test sets it, which stands for a cancelled dialog.
    return saveAnswer;
  }
  void Message(QWidget*, const QString& text, const QString& caption) override {
    texts << text;
    captions << caption;
    // Called after the text is recorded, so a command run from here finds this message already in
    // the list.
    if (whileShown) whileShown();
  }
  QString saveAnswer;
  std::vector<SaveQuestion> saves;
  std::vector<SaveQuestion> opens;  // no initial name
  QStringList texts, captions;
  // Runs while a message is "on screen", as a click behind a modal box would.
  std::function<void()> whileShown;
};

class MainDialog : public testing::Test {
 protected:
  explicit MainDialog(bool registerGraphViewer = true) {
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &urls_, "Open");
    SetAppDirectoryForTesting(PELISK_PROGRAM_FOLDER);
    if (registerGraphViewer) RegisterServerFile(std::string(PELISK_PROGRAM_FOLDER) + "/dll/GraphView.so");
    // Comes last because the dialog may look up the program folder and the registered viewer from
    // here on.
    Make(BaseSettings());
  }
  ~MainDialog() override {
    // Destroyed while the folder and URL handler set for it are still in place.
    dialog_.reset();
    SetAppDirectoryForTesting({});
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
  }

  // Settings with the temporary index under this test's folder.
  AppSettings BaseSettings() const {
    AppSettings settings;
    settings.m_bUseCustomTmpDir = 1;
    settings.m_strCustomTmpDir = tmp_.Path();
    return settings;
  }
  void Make(const AppSettings& settings) {
    // Without this, make_unique would build the new dialog while the old one still used the same
    // store and views.
    dialog_.reset();
    dialog_ = std::make_unique<CVantopelDlg>(settings, &store_, &views_, &prompter_);
  }

  bool OpenAndWait(const std::string& path) {
    dialog_->OpenMediaFile(path);
    return WaitForOpen() && dialog_->Files().FileOpen();
  }
  // True means the attempt has finished, even if it failed; FileOpen() tells which.
  bool WaitForOpen() {
    return pelisk_test::Spin([this] { return !dialog_->Files().Opening(); }, 60000);
  }
  QString Text(int id) const {
    auto* edit = dialog_->findChild<QLineEdit*>(QStringLiteral("id_%1").arg(id));
    if (edit) return edit->text();
    auto* label = dialog_->findChild<QLabel*>(QStringLiteral("id_%1").arg(id));
    return label ? label->text() : QStringLiteral("<none>");
  }
  void WaitForFields() {
    pelisk_test::Spin([this] { return !Text(1010).isEmpty(); }, 10000);
  }

  dshow_test::TempRegistry registry_;
  test_support::TempDir tmp_;
  SettingsStore store_;
  EngineViews views_;
  RecordingPrompter prompter_;
  UrlRecorder urls_;
  // Declared last so that it is destroyed before the objects it was given pointers to.
  std::unique_ptr<CVantopelDlg> dialog_;
};

}  // namespace pelisk_test
