// The main dialog on a real X server over the real engine: every picture
// of three streams stepped through in stream order, its fields against
// FFmpeg's packet and frame lists; screenshots for review.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "mainprog/backend/graph/component_loader.h"
#include "mainprog/backend/qt/engine_bridge.h"
#include "mainprog/backend/qt/tests/event_loop.h"
#include "mainprog/backend/statistics_texts.h"
#include "mainprog/enginewindow/engine_views.h"
#include "mainprog/shell/maindlg/command_ids.h"
#include "mainprog/shell/mainwnd/vantopel_dlg.h"
#include "mainprog/shell/tests/screenshot.h"
#include "platform/gui/prompter.h"
#include "tests/dshow/temp_registry.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace {

struct SilentPrompter : Prompter {
  QString AskOpenFile(QWidget*, const QString&) override { return {}; }
  QString AskSaveFile(QWidget*, const QString&, const QString&, const QString&, const QString&) override { return {}; }
  void Message(QWidget*, const QString& text, const QString&) override { messages << text; }
  QStringList messages;
};

class MainDialogOnX : public testing::TestWithParam<const char*> {
 protected:
  MainDialogOnX() { SetAppDirectoryForTesting(PELISK_PROGRAM_FOLDER); }
  ~MainDialogOnX() override { SetAppDirectoryForTesting({}); }
  dshow_test::TempRegistry registry_;
  test_support::TempDir tmp_;
  SettingsStore store_;
  EngineViews views_;
  SilentPrompter prompter_;
};

TEST_P(MainDialogOnX, EveryPictureInStreamOrderShowsItsPacketsSizeOffsetAndType) {
  const std::string name = GetParam();
  AppSettings settings;
  settings.m_bUseCustomTmpDir = 1;
  settings.m_strCustomTmpDir = tmp_.Path();
  settings.m_eNavigationMode = 1;  // stream order
  CVantopelDlg dialog(settings, &store_, &views_, &prompter_);
  dialog.show();
  dialog.OpenMediaFile(test_support::TestDataPath(name));
  ASSERT_TRUE(pelisk_test::Spin([&] { return !dialog.Files().Opening(); }, 60000));
  ASSERT_TRUE(dialog.Files().FileOpen()) << prompter_.messages.join("|").toStdString();

  const auto packets = test_support::ReadCsv(name + ".packets.csv");  // header, then stream order
  const auto frames = test_support::ReadCsv(name + ".frames.csv");
  std::vector<std::string> typeOfCoded(packets.size());
  for (size_t i = 1; i < frames.size(); ++i) {
    const size_t coded = std::stoul(frames[i][7]);
    if (coded + 1 < typeOfCoded.size()) typeOfCoded[coded + 1] = frames[i][1];
  }
  auto field = [&](int id) { return dialog.findChild<QLineEdit*>(QStringLiteral("id_%1").arg(id))->text().toStdString(); };
  auto* type = dialog.findChild<QLabel*>("id_1015");
  for (size_t row = 1; row < packets.size(); ++row) {
    const int32_t index = static_cast<int32_t>(row - 1);
    ASSERT_TRUE(pelisk_test::Spin([&] { return field(1007) == FormatGroupedInt(index); }, 10000))
        << "picture " << index << " never shown";
    EXPECT_EQ(field(1009), FormatGroupedInt(std::stoi(packets[row][5]))) << index;
    EXPECT_EQ(field(1010), FormatHex64(std::stoll(packets[row][6]))) << index;
    if (!typeOfCoded[row].empty()) {
      const int picture = typeOfCoded[row] == "I" ? 131 : typeOfCoded[row] == "P" ? 132 : 133;
      EXPECT_EQ(type->property("picture").toInt(), picture) << index;
    }
    if (row == 2) SaveWindowShot(dialog, QString::fromStdString("pelisk-" + name));
    dialog.RunCommand(pelisk_cmd::kNextFrame);
  }
  dialog.CloseMediaFile();
}

INSTANTIATE_TEST_SUITE_P(Streams, MainDialogOnX,
                         testing::Values("ves_mpeg2.m2v", "es_h264_slices8.264", "es_mpeg4.m4v"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           std::string n = info.param;
                           for (char& c : n)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

}  // namespace
