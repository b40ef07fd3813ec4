#pragma once
// The main window under test: made with a fake prompter and a registry of
// its own, reading its files through a source that can be slowed down or
// made to fail, with helpers to open a fixture and wait for its parse.

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "analyser/shell/analyzer_dlg.h"
#include "analyser/shell/tests/fake_prompter.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace shell_test {

using test_support::ScopedRegistry;
using test_support::TestDataPath;

inline constexpr int kWaitMs = 20000;

// How the test's files are read: in small pieces, slowly, or failing at one
// read. A slow parse lasts seconds, so a test can stop it halfway for sure;
// the pause may change while the file is read.
struct Pacing {
  std::atomic<uint32_t> chunk{UINT32_MAX};
  std::atomic<int> pauseMs{0};
  std::atomic<int> failOnRead{0};  // 1 is the read of the format detection

  void Slow() {
    chunk = 4096;  // about 46 reads of ves_mpeg2.m2v
    pauseMs = 100;
  }
};

class PacedFileSource : public CFileInputSource {
 public:
  explicit PacedFileSource(std::shared_ptr<Pacing> pacing) : pacing_(std::move(pacing)) {}

  HRESULT Read(SPL::BufferSequential* buffer, uint32_t maxBytes, uint32_t* bytesRead) override {
    if (++reads_ == pacing_->failOnRead) return HRESULT_FROM_WIN32(ERROR_CANTREAD);
    std::this_thread::sleep_for(std::chrono::milliseconds(pacing_->pauseMs));
    return CFileInputSource::Read(buffer, std::min<uint32_t>(maxBytes, pacing_->chunk), bytesRead);
  }

 private:
  std::shared_ptr<Pacing> pacing_;
  int reads_ = 0;
};

class TestDlg : public CAnalyzerDlg {
 public:
  using CAnalyzerDlg::CAnalyzerDlg;

  std::shared_ptr<Pacing> pacing = std::make_shared<Pacing>();

 protected:
  std::unique_ptr<CFileInputSource> MakeSource() const override { return std::make_unique<PacedFileSource>(pacing); }
};

// Elements of one uninterrupted parse of a fixture, straight through the model.
inline int64_t ElementsOfOneParse(const std::string& name) {
  CFileInputSource source;
  CElementStore store;
  CAnalysisSession session;
  EXPECT_EQ(source.Open(TestDataPath(name)), S_OK);
  EXPECT_EQ(session.Open(&source, &store), S_OK);
  EXPECT_EQ(session.Parse({}), S_FALSE);
  return store.Count();
}

class AnalyzerDlgTest : public testing::Test {
 protected:
  void SetUp() override { Create(); }

  void Create(const QString& pending = QString()) {
    auto fake = std::make_unique<FakePrompter>();
    prompter = fake.get();
    dlg = std::make_unique<TestDlg>(pending, std::move(fake));
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
  }

  template <class W>
  W* Control(int id) {
    W* widget = dlg->findChild<W*>(QStringLiteral("id_%1").arg(id));
    EXPECT_NE(widget, nullptr) << id;
    return widget;
  }
  QString ProgressCaption() { return Control<QGroupBox>(1043)->title(); }
  bool WaitUntilEnded() {
    return QTest::qWaitFor([&] { return !dlg->IsOpening() && !dlg->IsParsing() && ProgressCaption().contains("( "); },
                           kWaitMs);
  }
  void OpenAndComplete(const std::string& name) {
    dlg->OpenStream(QString::fromStdString(TestDataPath(name)));
    ASSERT_TRUE(WaitUntilEnded());
    ASSERT_EQ(ProgressCaption(), "Parsing progress ( complete )");
  }
  bool WaitUntilParsing() {
    return QTest::qWaitFor([&] { return dlg->IsParsing() && dlg->Store().Count() > 0; }, kWaitMs);
  }

  ScopedRegistry registry;
  FakePrompter* prompter = nullptr;
  std::unique_ptr<TestDlg> dlg;
};

}  // namespace shell_test
