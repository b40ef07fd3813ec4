// The session's side of MPEG indexing: while a source's index builds, the
// controls are off and the caption shows the progress; at the end the
// source is started again on its first picture.

#include "qualitycmp/core/sablemere_session.h"
#include "qualitycmp/core/source_indexing.h"

namespace {

constexpr auto kIndexingPoll = std::chrono::milliseconds(100);

SourceIndexing* IndexingOf(PairSource* source) { return dynamic_cast<SourceIndexing*>(source); }

}  // namespace

bool SablemereSession::IndexingRuns() const {
  return indexing_[0].ticker != nullptr || indexing_[1].ticker != nullptr;
}

void SablemereSession::BeginIndexing(int number) {
  IndexingRun& run = indexing_[static_cast<size_t>(number - 1)];
  run.ticker.reset();
  const uint64_t id = ++run.run;
  run.ticker = std::make_unique<SessionTicker>(kIndexingPoll, [this, number, id] {
    Post([this, number, id] { PollIndexing(number, id); });
  });
}

void SablemereSession::PollIndexing(int number, uint64_t run) {
  IndexingRun& current = indexing_[static_cast<size_t>(number - 1)];
  if (run != current.run || !current.ticker) return;
  SourceIndexing* indexing = IndexingOf((number == 1 ? side1_ : side2_).source.get());
  // The source was closed meanwhile (its index went with it).
  if (!indexing || !indexing->IndexingRuns()) {
    EndIndexing(number, false);
    return;
  }
  const IndexingPoll poll = indexing->PollIndexing();
  prompter_->SetCaption(std::string(number == 1 ? "Indexing of first stream - " : "Indexing of second stream - ") +
                        std::to_string(poll.percent) + "%");
  if (!poll.running) EndIndexing(number, poll.attached);
}

void SablemereSession::EndIndexing(int number, bool attached) {
  // Controls come back in every case; without an index the source stays
  // open and counts as raw.
  indexing_[static_cast<size_t>(number - 1)].ticker.reset();
  prompter_->SetCaption("Veloran Video Sablemere");
  if (!attached) return;
  if (number == 1) {
    DoStop();
    DoStepBoth();
    // Alone, the first source still shows its first picture in its
    // window; it waits there, unpaired, for the second source.
    if (!side2_.source) Release(side1_);
    DoResetMetrics();
    if (!unattended_) prompter_->CaptionedMessage("Inxexing of first stream complete!", "Indexing of MPEG");
  } else {
    DoBackward();
    if (!unattended_) prompter_->CaptionedMessage("Inxexing of second stream complete!", "Indexing of MPEG");
  }
}

void SablemereSession::StopIndexing() {
  for (IndexingRun& run : indexing_) run.ticker.reset();
}
