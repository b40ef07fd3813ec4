/*
 * Builds a seek bench over a parsed fixture and replays the reading that follows a seek. Output,
 * cursor and kind of a track share one index in parallel lists, and collector, dispatcher and
 * manager work on those cursors. ReadFromRestart needs at least one recorded start, because the
 * latest one gives the byte offset where feeding begins.
 */
#include "mp4demux/tests/seek_rig.h"

namespace mp4demux::testing {

SeekRig::SeekRig(const std::string& fixture) : file(ParseFixture(fixture)) {
  // After a failed parse dispatcher and manager stay null, so a test must check file->result
  // first.
  if (file->result != S_OK) return;
  for (const MP4OutputTrack& track : file->parser.GetOutputTracks()) {
    outputs.push_back(std::make_unique<RecordingOutput>());
    if (track.video)
      cursors.push_back(std::make_unique<CStreamInfoVideo>(track, outputs.back().get()));
    else
      cursors.push_back(std::make_unique<CStreamInfoAudio>(track, outputs.back().get()));
    video.push_back(track.video);
    cursors.back()->SetPullRestart(&restart);
    collector.Add(cursors.back().get());
  }
  collector.duration = file->parser.GetDuration();
  if (file->parser.GetFrameDuration() > 0) collector.frameDuration = file->parser.GetFrameDuration();
  dispatcher = std::make_unique<CDataDispatcher>(file->parser, &file->params);
  dispatcher->SetStreams(collector.Cursors());
  manager = std::make_unique<CSeekManager>(collector, file->parser.GetSamplesTable(), &lock, &indexLock);
  manager->Init();
}

// The collector holds plain pointers to cursors that the rig owns, so it lets go of them before
// the members are destroyed.
SeekRig::~SeekRig() { collector.Clear(); }

CStreamInfoBase* SeekRig::Nth(bool isVideo, int n) const {
  // n drops only on a cursor of the wanted kind, since && skips the decrement for the others.
  for (size_t i = 0; i < cursors.size(); ++i)
    if (video[i] == isVideo && n-- == 0) return cursors[i].get();
  return nullptr;
}

RecordingOutput* SeekRig::OutputOf(const CStreamInfoBase* cursor) const {
  for (size_t i = 0; i < cursors.size(); ++i)
    if (cursors[i].get() == cursor) return outputs[i].get();
  return nullptr;
}

void SeekRig::ReadFromRestart() {
  for (auto& o : outputs) o->samples.clear();
  // The cursors must take the seek and the end mark must be cleared before Feed delivers any data.
  collector.SeekUpdateState(file->parser.GetSamplesTable());
  dispatcher->ClearEndReached();
  Feed(*dispatcher, file->bytes, [] { return 5000u; }, LastRestartOffset());
}

}  // namespace mp4demux::testing
