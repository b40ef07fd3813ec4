// The real message box shows the icon its caller asks for.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "platform/gui/prompter.h"

namespace {

struct IconCase {
  const char* name;
  MessageIcon asked;
  QMessageBox::Icon shown;
};

class PrompterMessage : public ::testing::TestWithParam<IconCase> {};

TEST_P(PrompterMessage, ShowsTheIconAskedFor) {
  const IconCase& c = GetParam();
  QMessageBox::Icon seen = QMessageBox::NoIcon;
  QString seenText, seenCaption;
  bool found = false;
  // The box is modal: it is read and closed from the event loop it runs.
  QTimer timer;
  timer.setInterval(10);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    found = true;
    seen = box->icon();
    seenText = box->text();
    seenCaption = box->windowTitle();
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

}  // namespace
