#pragma once
// A parsed fixture with a stream cursor and a recording output per output
// track, the seek manager over them, and the reading a seek restarts fed
// through the sample delivery as the pull reader would feed it.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mp4demux/mp4_data_dispatcher.h"
#include "mp4demux/seek/mp4_pull_restart.h"
#include "mp4demux/seek/mp4_seek_manager.h"
#include "mp4demux/seek/mp4_stream_info.h"
#include "mp4demux/seek/mp4_stream_info_collector.h"
#include "mp4demux/tests/demux_harness.h"

namespace mp4demux::testing {

class RecordingRestart final : public IMP4PullRestart {
 public:
  HRESULT SetStartPosition(REFERENCE_TIME start, BOOL) override {
    starts.push_back(start);
    return S_OK;
  }
  std::vector<REFERENCE_TIME> starts;
};

struct SeekRig {
  explicit SeekRig(const std::string& fixture);
  ~SeekRig();

  CStreamInfoBase* Video(int n = 0) const { return Nth(true, n); }
  CStreamInfoBase* Audio(int n = 0) const { return Nth(false, n); }
  RecordingOutput* OutputOf(const CStreamInfoBase* cursor) const;
  // What the pull reader does after a restart: the cursors take the seek
  // and the file is read from the restart position to the end (or the
  // stop sample). The outputs are cleared first.
  void ReadFromRestart();
  uint64_t LastRestartOffset() const { return static_cast<uint64_t>(restart.starts.back() / 10'000'000); }

  std::unique_ptr<ParsedFile> file;
  std::vector<std::unique_ptr<RecordingOutput>> outputs;
  std::vector<std::unique_ptr<CStreamInfoBase>> cursors;
  std::vector<bool> video;
  CStreamInfoCollector collector;
  RecordingRestart restart;
  CCritSec lock;
  CCritSec indexLock;
  std::unique_ptr<CDataDispatcher> dispatcher;
  std::unique_ptr<CSeekManager> manager;

 private:
  CStreamInfoBase* Nth(bool isVideo, int n) const;
};

}  // namespace mp4demux::testing
