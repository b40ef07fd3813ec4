/*
 * Drives the index builder client through its whole life: open a media file, name the index file,
 * start the build, poll progress to the end. The early tests run the built components on real
 * media and then open the finished index as a frame source, so the index is judged by what a
 * reader gets from it. The parameterized test swaps in a scripted builder, which reaches outcomes
 * that real media would not give on demand. Return values are compared exactly, because 1 is a
 * success code with a meaning of its own.
 */
#include "mainprog/backend/indexing/index_builder_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "mainprog/backend/sources/index_file_frame_source.h"
#include "mainprog/backend/tests/pelisk_components.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace {

using namespace std::chrono_literals;

struct RecordedMessage {
  std::string text, caption;
  MessageIcon icon;
};

// The client gets this by pointer, so it must be declared ahead of the client and outlive it.
class RecordingNotifier : public Notifier {
 public:
  void Message(const std::string& text, const std::string& caption, MessageIcon icon) override {
    messages.push_back({text, caption, icon});
  }
  std::vector<RecordedMessage> messages;
};

// Polls as the index dialog does, every 300 ms, until the job is complete
// or fails; gives up after a minute.
HRESULT PollToEnd(CIndexTask& task, IndexProgress* progress) {
  // 200 rounds of 300 ms make the minute. A 0 means the job is still running; 1 for complete and
  // failure codes both leave the loop, so callers must tell them apart.
  for (int i = 0; i < 200; ++i) {
    const HRESULT hr = task.GetProgress(progress);
    if (hr != 0) return hr;
    std::this_thread::sleep_for(300ms);
  }
  return E_UNEXPECTED;
}

TEST(IndexBuilderClient, RefusesAFileTheBuilderCannotIndexWithOne) {
  pelisk_test::BuiltComponents components;
  CIndexBuilderClient client;
  // A FAILED() check would let this answer through, since 1 counts as success.
  EXPECT_EQ(client.Open(test_support::TestDataPath("refuse.mkv")), 1);
}

TEST(IndexBuilderClient, BuildsAnIndexThatOpensWithProgressReachingComplete) {
  pelisk_test::BuiltComponents components;
  test_support::TempDir dir;
  const std::string media = test_support::TestDataPath("ves_mpeg2.m2v");
  // The table has one row more than there are pictures, hence the subtraction.
  const size_t pictures = test_support::ReadCsv("ves_mpeg2.m2v.frames.csv").size() - 1;
  {
    // The inner block destroys the client before the index is opened below, so the source reads
    // what remains once the job is gone.
    CIndexBuilderClient client;
    ASSERT_EQ(client.Open(media), S_OK);
    EXPECT_EQ(client.MediaFile(), media);
    EXPECT_EQ(client.StreamType(), "MPEG Video Only");
    ASSERT_EQ(client.SetIndexFile(dir.File("f.vlmix")), S_OK);
    EXPECT_EQ(client.IndexFile(), dir.File("f.vlmix"));
    ASSERT_EQ(client.Start(), S_OK);
    IndexProgress progress;
    ASSERT_EQ(PollToEnd(client, &progress), 1);
    EXPECT_EQ(progress.percent, 100);
    EXPECT_EQ(progress.streamsDetected, 1);
    EXPECT_EQ(progress.accessUnits, int32_t(pictures));
    // Cancelling after completion answers 0 and must leave the finished index in place, because it
    // is opened next.
    EXPECT_EQ(client.Cancel(), 0);
  }
  CIndexFileFrameSource source;
  ASSERT_EQ(source.Open(dir.File("f.vlmix"), 1000), S_OK);
  EXPECT_EQ(source.GetFrameCount(), int32_t(pictures));
  EXPECT_EQ(source.StreamText(), media);
}

TEST(IndexBuilderClient, AnIndexFolderThatCannotBeWrittenGivesTheSystemError) {
  pelisk_test::BuiltComponents components;
  test_support::TempDir dir;
  CIndexBuilderClient client;
  ASSERT_EQ(client.Open(test_support::TestDataPath("ves_mpeg2.m2v")), S_OK);
  HRESULT hr = client.SetIndexFile(dir.File("missing/f.vlmix"));
  // Either call may be the one that meets the missing folder. Start runs only if naming the file
  // succeeded, so hr keeps the first failure.
  if (SUCCEEDED(hr)) hr = client.Start();
  // The system's answer to creating a file in a folder that is not there.
  EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(client.IndexFile(), "");
}

TEST(IndexBuilderClient, DeletingTheClientMidBuildReturnsWithinASecond) {
  pelisk_test::BuiltComponents components;
  test_support::TempDir dir;
  // Held by pointer so that the destructor alone can be timed.
  auto client = std::make_unique<CIndexBuilderClient>();
  ASSERT_EQ(client->Open(test_support::TestDataPath("ts_mpeg2_mp2.ts")), S_OK);
  ASSERT_EQ(client->SetIndexFile(dir.File("f.vlmix")), S_OK);
  ASSERT_EQ(client->Start(), S_OK);
  const auto start = std::chrono::steady_clock::now();
  client.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

TEST(IndexBuilderClient, WithoutTheBuilderComponentOpenFails) {
  test_support::TempDir empty;
  SetAppDirectoryForTesting(empty.Path());
  CIndexBuilderClient client;
  EXPECT_TRUE(FAILED(client.Open(test_support::TestDataPath("ves_mpeg2.m2v"))));
  EXPECT_EQ(client.SetIndexFile(empty.File("f.vlmix")), E_UNEXPECTED);
  // With no job open the state is reported first, so even a null pointer gets E_UNEXPECTED.
  EXPECT_EQ(client.GetProgress(nullptr), E_UNEXPECTED);
  // The directory setting outlives this test and has to be cleared for those that follow.
  SetAppDirectoryForTesting({});
}

// Rows run against the scripted builder; the media name picks its script.
struct StubCase {
  const char* media;
  HRESULT open;
  const char* streamType;
  HRESULT start;
  const char* message;  // shown by Start, or ""
  HRESULT progress;     // what polling ends with
  int32_t percent;
};

class ScriptedBuilder : public testing::TestWithParam<StubCase> {};

TEST_P(ScriptedBuilder, ReportsEachOutcomeToTheDialog) {
  const StubCase& c = GetParam();
  pelisk_test::SubstitutedComponent stub(STUB_INDEXATOR_PATH, "Tarsenel.so");
  RecordingNotifier notifier;
  CIndexBuilderClient client(&notifier);
  ASSERT_EQ(client.Open(c.media), c.open);
  // For a refused file the row's remaining values are placeholders and are not compared.
  if (c.open != S_OK) return;
  EXPECT_EQ(client.StreamType(), c.streamType);
  ASSERT_EQ(client.SetIndexFile("/tmp/unused.vlmix"), S_OK);
  ASSERT_EQ(client.Start(), c.start);
  // A row with a message is one whose Start fails. It ends here, so the 0, 0 closing the
  // noguid.m2v row is never checked.
  if (*c.message) {
    ASSERT_EQ(notifier.messages.size(), 1u);
    EXPECT_EQ(notifier.messages[0].text, c.message);
    EXPECT_EQ(notifier.messages[0].caption, "Error");
    EXPECT_EQ(notifier.messages[0].icon, MessageIcon::kError);
    return;
  }
  EXPECT_TRUE(notifier.messages.empty());
  IndexProgress progress;
  EXPECT_EQ(client.GetProgress(&progress), c.progress);
  // Progress is filled in on failure too: ends40.m2v answers E_FAIL and still reports 40 percent.
  EXPECT_EQ(progress.percent, c.percent);
  EXPECT_EQ(progress.accessUnits, 77);
  EXPECT_EQ(progress.streamsDetected, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, ScriptedBuilder,
    testing::Values(StubCase{"complete.m2v", S_OK, "Stub Video", S_OK, "", 1, 100},
                    StubCase{"refused.m2v", S_FALSE, "", S_OK, "", 0, 0},
                    StubCase{"untyped.m2v", S_OK, "stream type undefined", S_OK, "", 1, 100},
                    StubCase{"ends40.m2v", S_OK, "Stub Video", S_OK, "", E_FAIL, 40},
                    StubCase{"negative.m2v", S_OK, "Stub Video", S_OK, "", E_ABORT, 30},
                    StubCase{"noguid.m2v", S_OK, "Stub Video", E_INVALIDARG, "Unable to build the index.", 0, 0},
                    StubCase{"nostart.m2v", S_OK, "Stub Video", E_FAIL, "Unable to start the Indexator.", 0, 0}),
    [](const testing::TestParamInfo<StubCase>& info) {
      return test_support::FixtureTestName(info.param.media);
    });

}  // namespace
