#pragma once
// The main dialog under test: a registry of its own, a prompter that
// answers from the test, and a parameter dialog that gives the geometry
// the test sets.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QTest>
#include <QLineEdit>
#include <QString>
#include <memory>
#include <utility>
#include <vector>

#include "platform/gui/prompter.h"
#include "rawplayer/shell/main_dlg.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace qorv_test {

class FakePrompter : public Prompter {
 public:
  QString AskOpenFile(QWidget*, const QString&) override { return openAnswer; }
  QString AskSaveFile(QWidget*, const QString&, const QString&, const QString&, const QString&) override { return saveAnswer; }
  void Message(QWidget*, const QString& text, const QString& caption, MessageIcon icon) override {
    messages.emplace_back(text, caption);
    icons.push_back(icon);
  }
  bool AskYesNo(QWidget*, const QString&, const QString&) override { return yes; }

  QString openAnswer;
  QString saveAnswer;
  bool yes = false;
  std::vector<std::pair<QString, QString>> messages;
  std::vector<MessageIcon> icons;
};

// The reference and distorted CIF sequences and the QCIF player files.
inline QString Fixture(const char* name) { return QString::fromStdString(test_support::TestDataPath(name)); }

// A key pressed in a window that has the focus, as a user's key reaches it.
inline void Key(QWidget* widget, Qt::Key key) {
  QWidget* window = widget->window();
  window->show();
  QApplication::setActiveWindow(window);
  QTest::keyClick(widget, key);
}

// A mouse event at a point of the widget, delivered to it directly.
inline void Mouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::NoButton,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
  QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, held, modifiers);
  QApplication::sendEvent(widget, &event);
}

inline void Click(QWidget* widget, QPoint at) {
  Mouse(widget, QEvent::MouseButtonPress, at, Qt::LeftButton);
  Mouse(widget, QEvent::MouseButtonRelease, at, Qt::LeftButton);
}

class QorvTest : public ::testing::Test {
 protected:
  void SetUp() override { Make(QString()); }
  void TearDown() override {
    dlg.reset();
    // Windows closed by the dialog go at the next turn of the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // A new dialog; `commandLineFile` opens when it shows.
  void Make(const QString& commandLineFile) {
    dlg.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto fake = std::make_unique<FakePrompter>();
    prompter = fake.get();
    dlg = std::make_unique<CQorvDlg>(commandLineFile, std::move(fake));
    dlg->parameterDialog = [this](ViewerSettings* s) {
      ++parameterDialogs;
      s->initialFileMode = geometry.format;
      s->initialWidth = geometry.width;
      s->initialHeight = geometry.height;
      s->initialRate = geometry.rate;
    };
  }

  // Opens a raw file of the given geometry.
  bool OpenRaw(const char* fixture, PictureGeometry g) {
    geometry = g;
    return dlg->Open(Fixture(fixture));
  }
  bool OpenQcif(int rate = 25) { return OpenRaw("rawplayer/qcif_iyuv.yuv", {kFormatIyuv, 176, 144, rate}); }
  bool OpenCif() { return OpenRaw("metrics/cif420_ref.yuv", {kFormatIyuv, 352, 288, 25}); }

  template <class W>
  W* Control(int id, QWidget* in = nullptr) {
    return (in ? in : dlg.get())->findChild<W*>(QStringLiteral("id_%1").arg(id));
  }
  QString Text(int id) { return Control<QLineEdit>(id)->text(); }

  test_support::ScopedRegistry registry;
  test_support::TempDir dir;
  PictureGeometry geometry{kFormatIyuv, 176, 144, 25};
  int parameterDialogs = 0;
  FakePrompter* prompter = nullptr;
  std::unique_ptr<CQorvDlg> dlg;
};

}  // namespace qorv_test
