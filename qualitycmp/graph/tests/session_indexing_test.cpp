// The session while a source's index builds: the caption shows the
// progress, the controls are off, and at the end the source starts again on
// its first picture with the completion message; whatever the end, the
// controls come back, and the index files go with their sources.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "qualitycmp/core/sablemere_session.h"
#include "qualitycmp/graph/graph_source_opener.h"
#include "qualitycmp/graph/source_surface.h"
#include "qualitycmp/graph/tests/fake_index_builder.h"
#include "qualitycmp/graph/tests/indexing_fixture.h"
#include "tests/support/test_data.h"

namespace {

using graph_test::FakeBuilderScript;
using graph_test::FakeIndexBuilder;
using test_support::TestDataPath;

// The caption that has to return once indexing is over, however it ended.
constexpr const char* kCaption = "Veloran Video Sablemere";

// Both kinds of text go through Record, which stores them under one mutex and wakes the waits. The
// lists only grow, so a test compares everything since its start. Questions are answered with No.
class IndexingPrompter final : public SessionPrompter {
 public:
  void Message(const std::string& text) override { Record(&messages_, text); }
  void CaptionedMessage(const std::string& text, const std::string& caption) override {
    // The caption and text are joined so that one string checks both: the caption "Indexing of
    // MPEG" and its text become "Indexing of MPEG: ...".
    Record(&messages_, caption + ": " + text);
  }
  void SetCaption(const std::string& caption) override { Record(&captions_, caption); }
  bool AskYesNo(const std::string& text) override {
    // The question is recorded as a message, so one that a test did not expect makes its list of
    // messages differ.
    Message(text);
    return false;
  }
  bool AskRawParameters(RawParameters*) override { return false; }

  std::vector<std::string> Messages() const { return Copy(messages_); }
  std::vector<std::string> Captions() const { return Copy(captions_); }
  // Waits (at most 20 s) until `count` captions have been set since the start.
  bool WaitForCaptions(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate is tested before the first wait, so captions set before this call count too
    // and no wake-up can be missed.
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return captions_.size() >= count; });
  }
  // Waits (at most 20 s) until `text` was set as the caption.
  bool WaitForCaption(const std::string& text, size_t from = 0) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] {
      return std::find(captions_.begin() + std::min(from, captions_.size()), captions_.end(), text) != captions_.end();
    });
  }

 private:
  void Record(std::vector<std::string>* list, const std::string& text) {
    std::lock_guard<std::mutex> hold(mutex_);
    list->push_back(text);
    changed_.notify_all();
  }
  std::vector<std::string> Copy(const std::vector<std::string>& list) const {
    std::lock_guard<std::mutex> hold(mutex_);
    // The copy is made while the lock is held, so the caller can go through it while further texts
    // are being recorded.
    return list;
  }

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> messages_, captions_;
};

// Counts the pictures drawn in each source's window (the first stands at x 0).
class DrawnPictures {
 public:
  // The returned factory keeps a pointer to this object, so the object must outlive each opener
  // and surface that uses it. A window at x 0 counts for the first source, any other x for the
  // second.
  SourceSurfaceFactory Surfaces() {
    return [this](int x, const std::string&, int, int) {
      return std::unique_ptr<SourceSurface>(std::make_unique<Counting>(x == 0 ? &first : &second));
    };
  }
  // Atomic, so that the test can poll a count while a surface adds to it.
  std::atomic<int> first{0}, second{0};

 private:
  class Counting final : public SourceSurface {
   public:
    explicit Counting(std::atomic<int>* count) : count_(count) {}
    void Present(const uint8_t*, int, int) override { ++*count_; }

   private:
    std::atomic<int>* count_;
  };
};

class SessionIndexingTest : public testing::Test {
 protected:
  // The settings have to be saved before LoadSettings reads them; indexingMpeg is what makes the
  // session build an index for MPEG files. The session gets no plug-in host, since these tests
  // look at no metric values.
  void SetUp() override {
    SablemereSettings settings;
    settings.metrics = ";PSNR;";
    settings.indexingMpeg = true;
    ASSERT_TRUE(SaveSettings(settings));
    session = std::make_unique<SablemereSession>(nullptr, &prompter, &opener);
    session->LoadSettings(true);
  }
  // The session goes before the other members. A test that has already reset it loses nothing,
  // because resetting an empty pointer does nothing.
  void TearDown() override { session.reset(); }

  void OpenFirst(const std::string& file) {
    // The extension is passed without its dot, and the open is not quiet, so messages reach the
    // prompter. The Sync lets a test read the state straight afterwards.
    session->OpenFirstSource(TestDataPath(file), file.substr(file.rfind('.') + 1), false);
    session->Sync();
  }
  void OpenSecond(const std::string& file) {
    session->OpenSecondSource(TestDataPath(file), file.substr(file.rfind('.') + 1), false);
    session->Sync();
  }
  // Waits (at most 20 s) until no index builds.
  bool WaitForIndexingEnd() {
    // 2000 rounds of 10 ms make up the 20 seconds. The Sync in each round lets commands already
    // given take effect before the flag is read.
    for (int n = 0; n < 2000; ++n) {
      session->Sync();
      if (!session->State().indexing) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // Waits (at most 20 s) until the pair shown is (first, second).
  testing::AssertionResult WaitForPair(int64_t first, int64_t second) {
    // Declared outside the loop so that the failure text can describe the last state seen. The
    // numbers alone are not enough: the session must also not be busy, or another pair could still
    // replace this one.
    SessionState state;
    for (int n = 0; n < 2000; ++n) {
      state = session->State();
      if (state.shownNumber1 == first && state.shownNumber2 == second && !state.busy)
        return testing::AssertionSuccess();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return testing::AssertionFailure() << "the pair shown is (" << state.shownNumber1 << ", " << state.shownNumber2
                                       << ")" << (state.busy ? ", another on its way" : "");
  }

  graph_test::IndexingComponents components;
  IndexingPrompter prompter;
  DrawnPictures drawn;
  // This takes a factory from drawn, which must therefore be declared above it. The session points
  // to the prompter and the opener, so it is declared last and destroyed first.
  GraphSourceOpener opener{drawn.Surfaces()};
  std::unique_ptr<SablemereSession> session;
};

std::vector<std::string> ProgressCaptions(const char* stream, std::initializer_list<int> percents) {
  std::vector<std::string> captions;
  // For "first" and 20 this gives "Indexing of first stream - 20%".
  for (int p : percents) captions.push_back(std::string("Indexing of ") + stream + " stream - " + std::to_string(p) + "%");
  return captions;
}

TEST_F(SessionIndexingTest, CaptionsFollowTheProgressAndTheEndStartsTheSourceAgainIndexed) {
  FakeBuilderScript script;
  // The steps go in front of the last entry that the script already has, so the list runs 0, 10,
  // up to 90 and then that closing entry. S_OK stands for a build still going on, S_FALSE for one
  // that has ended.
  for (int16_t p = 0; p < 100; p += 10) script.progress.insert(script.progress.end() - 1, {p, S_OK});
  FakeIndexBuilder builder(script, components.Tarsenel());

  OpenFirst("ts_mpeg2_mp2.ts");
  EXPECT_TRUE(session->State().indexing);
  ASSERT_TRUE(WaitForIndexingEnd());
  std::vector<std::string> expected = ProgressCaptions("first", {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100});
  // The session's own caption must come back once, after the 100% step.
  expected.push_back(kCaption);
  EXPECT_EQ(prompter.Captions(), expected);
  EXPECT_EQ(prompter.Messages(), std::vector<std::string>{"Indexing of MPEG: Inxexing of first stream complete!"});

  OpenSecond("ts_h264_aac.ts");
  EXPECT_TRUE(session->State().indexing);
  ASSERT_TRUE(WaitForIndexingEnd());
  // The prompter keeps the captions of the first build, so the second list is appended to the
  // first and the whole is compared.
  std::vector<std::string> second = ProgressCaptions("second", {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100});
  second.push_back(kCaption);
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_EQ(prompter.Captions(), expected);
  EXPECT_EQ(prompter.Messages(), (std::vector<std::string>{"Indexing of MPEG: Inxexing of first stream complete!",
                                                           "Indexing of MPEG: Inxexing of second stream complete!"}));
  // Backward: both on their first picture.
  EXPECT_TRUE(WaitForPair(0, 0));
  // The number in the file name is that of the source, and the first source's index must survive
  // the opening of the second.
  EXPECT_EQ(components.IndexFiles(), (std::vector<std::string>{"index1.vlmix", "index2.vlmix"}));
}

// The controls are off while an index builds; commands that come anyway
// find the source raw, and the end still starts both on their first picture.
TEST_F(SessionIndexingTest, CommandsWhileTheIndexBuildsFindTheSourceRawAndTheEndStillAttaches) {
  FakeBuilderScript script;
  // One entry that stays at 50% with S_OK keeps the build running until the test changes the
  // progress.
  script.progress = {{50, S_OK}};
  FakeIndexBuilder builder(script, components.Tarsenel());
  OpenFirst("ts_h264_aac.ts");
  // The MP4 needs no index of its own, so the session stays in its indexing state only because of
  // the first source.
  OpenSecond("mp4_h264_aac.mp4");
  ASSERT_TRUE(session->State().indexing);
  EXPECT_FALSE(session->State().positionable1);
  // Seeks on both sources and a step arrive while the first cannot be positioned. None may end the
  // build, and none may still have an effect once the index is attached.
  session->SeekSlider(1, 600, 0, false);
  session->SeekSlider(1, 300, 300, true);
  session->StepBoth();
  session->SeekSlider(2, 0, 500, false);
  session->Sync();
  EXPECT_TRUE(session->State().indexing);
  // 100 together with S_FALSE is a finished build, which the session picks up the next time it
  // asks for the progress.
  builder.SetProgress({{100, S_FALSE}});
  ASSERT_TRUE(WaitForIndexingEnd());
  EXPECT_EQ(prompter.Messages(), std::vector<std::string>{"Indexing of MPEG: Inxexing of first stream complete!"});
  // Despite the earlier seeks and the step, both sources stand on their first picture.
  EXPECT_TRUE(WaitForPair(0, 0));
  EXPECT_TRUE(session->State().positionable1);
}

TEST_F(SessionIndexingTest, IndexFilesAreDeletedWhenTheSourcesCloseAndAtExit) {
  OpenFirst("ts_mpeg2_mp2.ts");
  ASSERT_TRUE(WaitForIndexingEnd());
  OpenSecond("ps_mp2.vob");
  ASSERT_TRUE(WaitForIndexingEnd());
  EXPECT_EQ(prompter.Messages().size(), 2u);
  EXPECT_EQ(prompter.Captions().back(), kCaption);
  EXPECT_EQ(components.IndexFiles(), (std::vector<std::string>{"index1.vlmix", "index2.vlmix"}));
  session->CloseSecondStream();
  session->Sync();
  // Closing one source removes its own index file and leaves that of the other, which is still in
  // use.
  EXPECT_EQ(components.IndexFiles(), std::vector<std::string>{"index1.vlmix"});
  session->CloseBothStreams();
  session->Sync();
  EXPECT_EQ(components.IndexFiles(), std::vector<std::string>{});

  // The second source is opened without waiting for the first, so both builds have to be over
  // before the wait returns.
  OpenFirst("ts_h264_aac.ts");
  OpenSecond("ts_mpeg2_mp2.ts");
  ASSERT_TRUE(WaitForIndexingEnd());
  // Destroying the session without closing the sources stands for leaving the program, and it must
  // remove both files too.
  session.reset();
  EXPECT_EQ(components.IndexFiles(), std::vector<std::string>{});
}

TEST_F(SessionIndexingTest, AFirstSourceIndexedAloneShowsItsFirstPictureInItsWindow) {
  OpenFirst("ts_mpeg2_mp2.ts");
  ASSERT_TRUE(WaitForIndexingEnd());
  ASSERT_EQ(prompter.Messages(), std::vector<std::string>{"Indexing of MPEG: Inxexing of first stream complete!"});
  // A single source never becomes a shown pair, so WaitForPair cannot be used and the count of
  // drawn pictures is polled instead.
  for (int n = 0; n < 2000 && drawn.first.load() == 0; ++n)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The count runs from the opening of the file, so exactly 1 also means that nothing was drawn
  // while the index was being built.
  EXPECT_EQ(drawn.first.load(), 1);
  // Nothing pairs with it, and nothing gives up waiting for a pair.
  session->Sync();
  const SessionState state = session->State();
  // -1 means that no pair has been shown yet.
  EXPECT_EQ(state.shownNumber1, -1);
  EXPECT_TRUE(state.problems.empty());
  EXPECT_EQ(state.pairsComputed, 0);
  // The second source then starts both on their first picture as usual.
  OpenSecond("ts_mpeg2_mp2.ts");
  ASSERT_TRUE(WaitForIndexingEnd());
  EXPECT_TRUE(WaitForPair(0, 0));
}

TEST_F(SessionIndexingTest, AnMp4OpensWithoutIndexingOrCaptions) {
  OpenFirst("mp4_h264_aac.mp4");
  EXPECT_FALSE(session->State().indexing);
  EXPECT_EQ(session->State().file1, TestDataPath("mp4_h264_aac.mp4"));
  // The pause leaves time for a caption to appear if a build had been started by mistake.
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  EXPECT_EQ(prompter.Captions(), std::vector<std::string>{});
  EXPECT_EQ(components.IndexFiles(), std::vector<std::string>{});
}

TEST_F(SessionIndexingTest, ABuildEndingShortOfTheEndGivesTheControlsBackWithoutAnIndex) {
  FakeBuilderScript script;
  // The second step ends the build at 40%. Ending is not the same as completing: without 100%
  // there must be no completion message and no index.
  script.progress = {{20, S_OK}, {40, S_FALSE}};
  FakeIndexBuilder builder(script, components.Tarsenel());
  OpenFirst("ts_mpeg2_mp2.ts");
  ASSERT_TRUE(WaitForIndexingEnd());
  std::vector<std::string> expected = ProgressCaptions("first", {20, 40});
  expected.push_back(kCaption);
  EXPECT_EQ(prompter.Captions(), expected);
  EXPECT_EQ(prompter.Messages(), std::vector<std::string>{});
  // The source itself stays open, only without an index, and the partial index file must be gone.
  EXPECT_EQ(session->State().file1, TestDataPath("ts_mpeg2_mp2.ts"));
  EXPECT_EQ(components.IndexFiles(), std::vector<std::string>{});
  EXPECT_TRUE(builder.Released());
}

TEST_F(SessionIndexingTest, ClosingASourceWhileItsIndexBuildsStopsThePollingAndDeletesTheFile) {
  FakeBuilderScript script;
  script.progress = {{50, S_OK}};
  FakeIndexBuilder builder(script, components.Tarsenel());
  OpenFirst("ts_mpeg2_mp2.ts");
  // Two captions from a script with one entry show that the session keeps asking for the progress,
  // so the close below really interrupts a running build.
  ASSERT_TRUE(prompter.WaitForCaptions(2));
  EXPECT_TRUE(session->State().indexing);
  // The file exists from the time the build runs, so closing has something to delete.
  EXPECT_EQ(components.IndexFiles(), std::vector<std::string>{"index1.vlmix"});
  session->CloseBothStreams();
  ASSERT_TRUE(WaitForIndexingEnd());
  EXPECT_EQ(prompter.Captions().back(), kCaption);
  EXPECT_EQ(prompter.Messages(), std::vector<std::string>{});
  EXPECT_EQ(components.IndexFiles(), std::vector<std::string>{});
  // The session must let go of the builder as well, not merely stop asking it.
  EXPECT_TRUE(builder.Released());
  // Nothing polls any more.
  const size_t captions = prompter.Captions().size();
  // If the session were still asking for the progress, more captions would be recorded in these
  // 300 ms.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  session->Sync();
  EXPECT_EQ(prompter.Captions().size(), captions);
}

}  // namespace
