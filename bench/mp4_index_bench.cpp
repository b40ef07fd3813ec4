// Reading an MP4 file's box tree and walking every sample of every track
// (file offset, size, duration, sync sample; no sample data) through the
// pull reader interface, against ffprobe listing the same file's packets,
// in one run on the same file from the page cache:
//   ffprobe -v error -show_packets FILE
// The file is made in a temporary folder: H.264 (ultrafast, two B
// pictures) and AAC, `seconds` long (default 1800: about 45,000 video and
// 84,000 audio samples). Each side's best of three runs.
//
//   mp4_index_bench [seconds]

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/file_async_reader.h"
#include "bench/long_mp4.h"
#include "bench/spawned.h"
#include "mp4demux/boxes/mp4_data_atom.h"
#include "mp4demux/boxes/mp4_movie_atom.h"

namespace {

namespace fs = std::filesystem;
using namespace mp4demux;
using Clock = std::chrono::steady_clock;

// Seconds to read the tree and look up every sample; the sample count.
double IndexOnce(const fs::path& file, uint64_t* samples) {
  const auto start = Clock::now();
  bench::FileAsyncReader reader(file);
  CMP4BaseStream stream;
  if (!reader.Ok() || FAILED(stream.AttachReader(&reader))) return -1;
  MP4WriterContext context;
  context.values[4] = 1;
  std::unique_ptr<CMP4MovieAtom> movie;
  while (stream.GetRemaining() > 0) {
    CMP4BaseAtom header;
    if (FAILED(header.Read(stream))) return -1;
    if (header.GetType() == FourCC("moov")) {
      movie = std::make_unique<CMP4MovieAtom>(header);
      movie->SetWriterContext(context);
      if (FAILED(movie->Read(stream))) return -1;
    } else {
      CMP4UnknownAtom skipped(header);
      if (FAILED(skipped.Read(stream))) return -1;
    }
  }
  if (!movie) return -1;
  *samples = 0;
  uint64_t check = 0;
  for (CMP4TrackAtom* track : movie->GetTracks()) {
    CMP4SampleTableAtom* stbl = track->GetSampleTable();
    MP4SampleInformation info;
    for (uint32_t n = track->GetSampleCount(); n > 0; --n) {
      if (FAILED(stbl->GetNextSampleInformation(&info))) return -1;
      check += info.offset + info.size + info.syncOffset;
      ++*samples;
    }
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return check ? seconds : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string seconds = argc > 1 ? argv[1] : "1800";
  const fs::path dir = fs::temp_directory_path() / ("mp4_index_bench_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path file = dir / "long.mp4";
  if (!bench::MakeLongMp4(file, seconds)) {
    fs::remove_all(dir);
    return 1;
  }

  double ours = 1e9;
  uint64_t samples = 0;
  for (int run = 0; run < 3; ++run) {
    const double s = IndexOnce(file, &samples);
    if (s < 0) {
      std::fprintf(stderr, "the file could not be indexed\n");
      fs::remove_all(dir);
      return 1;
    }
    ours = std::min(ours, s);
  }
  const double theirs = bench::FfprobeShowPacketsSeconds(file);
  if (theirs < 0) {
    fs::remove_all(dir);
    return 1;
  }
  std::printf("file: %.1f MB, %llu samples\n", static_cast<double>(fs::file_size(file)) / 1e6,
              static_cast<unsigned long long>(samples));
  std::printf("box tree + every sample: %.3f s\n", ours);
  std::printf("ffprobe -show_packets:   %.3f s\n", theirs);
  std::printf("ratio: %.3f of ffprobe's time (goal: at most 0.5)\n", ours / theirs);
  fs::remove_all(dir);
  return 0;
}
