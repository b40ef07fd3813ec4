#pragma once
// Index building of a media source: it starts as the source opens (when
// the "IndexingMPEG" setting is on and the source can be indexed) and runs
// beside it; the session polls it every 100 ms until it ends. A source
// without one is never polled.

struct IndexingPoll {
  bool running = false;   // still building: poll again
  int percent = 0;        // the progress this poll read, 0 to 100
  bool attached = false;  // ended with the index attached: the source can be positioned now
};

class SourceIndexing {
 public:
  virtual ~SourceIndexing() = default;
  // Whether an index is being built for the source.
  virtual bool IndexingRuns() const = 0;
  // Reads the progress; at the end attaches the index (or drops it).
  virtual IndexingPoll PollIndexing() = 0;
};
