// The real message box shows the icon its caller asks for; the real open
// dialog adds its default extension only to a name no file has as typed.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <fstream>

#include "platform/gui/prompter.h"
#include "tests/support/temp_dir.h"

namespace {

struct IconCase {
  const char* name;
  MessageIcon asked;
  QMessageBox::Icon shown;
};

// Message blocks until its box is closed, so a timer started beforehand has to inspect and dismiss
// the box.
class PrompterMessage : public ::testing::TestWithParam<IconCase> {};

TEST_P(PrompterMessage, ShowsTheIconAskedFor) {
  const IconCase& c = GetParam();
  // Equal to what the None case expects, so the icon alone cannot show that a box appeared; the
  // found flag does.
  QMessageBox::Icon seen = QMessageBox::NoIcon;
  QString seenText, seenCaption;
  bool found = false;
  // The box is modal: it is read and closed from the event loop it runs.
  QTimer timer;
  timer.setInterval(10);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // The timer may fire before the box is up; the next tick tries again.
    if (!box) return;
    found = true;
    seen = box->icon();
    seenText = box->text();
    seenCaption = box->windowTitle();
    // Closing the box ends its event loop and lets Message return, so everything must be read
    // before this.
    box->accept();
  });
  timer.start();
  QtPrompter prompter;
  prompter.Message(nullptr, QStringLiteral("Cant open file: \"x.yuv\""), QStringLiteral("error"), c.asked);
  timer.stop();
  ASSERT_TRUE(found);
  EXPECT_EQ(seen, c.shown);
  EXPECT_EQ(seenText, QStringLiteral("Cant open file: \"x.yuv\""));
  EXPECT_EQ(seenCaption, QStringLiteral("error"));
}

INSTANTIATE_TEST_SUITE_P(Icons, PrompterMessage,
                         ::testing::Values(IconCase{"Error", MessageIcon::kError, QMessageBox::Critical},
                                           IconCase{"Warning", MessageIcon::kWarning, QMessageBox::Warning},
                                           IconCase{"Information", MessageIcon::kInformation,
                                                    QMessageBox::Information},
                                           IconCase{"None", MessageIcon::kNone, QMessageBox::NoIcon}),
                         [](const auto& info) { return std::string(info.param.name); });

struct TypedNameCase {
  const char* name;
  const char* typed;   // in a folder holding "clip" and "movie.mpg"
  const char* opened;  // empty: the dialog stays open ("File not found")
};

// Types a name into the real open dialog and compares the path it returns. As above, a timer acts
// while the dialog blocks.
class OpenDialogTypedName : public ::testing::TestWithParam<TypedNameCase> {};

TEST_P(OpenDialogTypedName, GetsTheDefaultExtensionOnlyWhenNoFileHasTheNameAsTyped) {
  const TypedNameCase& c = GetParam();
  test_support::TempDir dir;
  // One file without an extension and one with it, so a name can exist as typed, exist only with
  // the extension added, or not exist at all.
  for (const char* file : {"clip", "movie.mpg"}) std::ofstream(dir.File(file)) << "x";
  // Splits the callback into two phases: the first tick that sees the dialog types the name, and a
  // later one finding it still open gives up.
  bool typed = false;
  QTimer timer;
  timer.setInterval(10);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    // Tested first because a message box shown over the dialog becomes the active modal widget.
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      box->accept();  // "File not found": the dialog stays
      return;
    }
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (!dialog) return;
    // Still open after the name was accepted, so the name was refused. Rejecting the dialog lets
    // the call return an empty path, as the Missing case expects.
    if (typed) {
      dialog->reject();
      return;
    }
    // Object name of the input field in Qt's own file dialog; a native system dialog would have no
    // such child.
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    // A full path, so the folder the dialog starts in does not matter.
    name->setText(QString::fromStdString(dir.File(c.typed)));
    typed = true;
    // Queued so that this callback returns first. Accepting may open the "File not found" box,
    // which a later tick has to close.
    QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);  // the Open button
  });
  timer.start();
  QtPrompter prompter;
  const QString opened =
      prompter.AskOpenFileTitled(nullptr, QStringLiteral("All Files (*)"), QStringLiteral("Open..."),
                                 QStringLiteral("mpg"));
  timer.stop();
  EXPECT_TRUE(typed);
  // An empty expectation stands for no choice and must not be turned into the folder's path.
  EXPECT_EQ(opened.toStdString(), *c.opened ? dir.File(c.opened) : std::string());
}

// "clip" exists as typed and stays as it is, "movie" does not and becomes "movie.mpg", and
// "nothing" exists in neither form.
INSTANTIATE_TEST_SUITE_P(Names, OpenDialogTypedName,
                         ::testing::Values(TypedNameCase{"ExistingWithoutExtension", "clip", "clip"},
                                           TypedNameCase{"ExistingOnlyWithTheDefault", "movie", "movie.mpg"},
                                           TypedNameCase{"WithItsExtension", "movie.mpg", "movie.mpg"},
                                           TypedNameCase{"Missing", "nothing", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
