// The H.264 macroblock walker alone, over every slice of a 1080p stream
// written again and again to at least 100 MB, against FFmpeg decoding the
// same file to nowhere in the same run:
//     ffmpeg -threads 1 -i FILE -f null -
// once with CABAC and once with CAVLC. The streams are encoded here by
// x264 (a few seconds of testsrc2 at 1920x1080, 8 Mbit/s). Goal: the walker
// takes at most 0.35 of FFmpeg's time (it entropy-decodes every
// macroblock but reconstructs nothing).
//
// Both sides run in turn a few times; the processor-time ratio of the
// best runs is the figure against the goal, the wall-clock one is printed
// beside it.
//
//   h264walk_bench [megabytes] [runs]   (default 100 and 3)

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/looped_file.h"
#include "bench/spawned.h"
#include "outside/common/start_code_units.h"
#include "outside/h264walk/h264walk.h"
#include "spl/h264/h264_hdr_slice.h"
#include "spl/h264/h264_parameter_sets.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Totals {
  int64_t pictures = 0, slices = 0, macroblocks = 0, errors = 0, unsupported = 0, bits = 0;
};

// Every slice of the stream through the walker, one record array reused.
Totals WalkAll(const std::vector<uint8_t>& stream) {
  Totals t;
  auto sets = std::make_unique<SPL_H264::H264ParameterSets>();
  h264walk::PictureWalker walker;
  std::vector<avc_records::AvcMbInfo> mbs;
  int slice = 0;
  auto add = [&] {
    const h264walk::WalkStats& s = walker.Stats();
    t.macroblocks += s.macroblocks;
    t.errors += s.errors;
    t.unsupported += s.unsupported;
  };
  outside::ForEachStartCodeUnit(stream, [&](const uint8_t* nal, size_t size) {
    const int type = nal[0] & 0x1F;
    const auto size32 = static_cast<uint32_t>(size);
    if (type == 7) {
      SPL_H264::H264HdrSeqParSet sps;
      if (sps.ParseNal(nal, size32)) sets->Store(sps);
    } else if (type == 8) {
      uint32_t spsId = 0;
      SPL_H264::H264HdrPictParSet pps;
      if (SPL_H264::H264HdrPictParSet::PeekSeqParameterSetId(nal, size32, &spsId) &&
          pps.ParseNal(nal, size32, sets->GetSeqParSet(spsId)))
        sets->Store(pps);
    } else if (type == 1 || type == 5) {
      SPL_H264::H264HdrSlice header;
      if (!header.ParseNal(nal, size32, *sets)) return;
      const auto* pps = sets->GetPictParSet(header.pic_parameter_set_id);
      const auto* sps = sets->GetSeqParSet(pps->seq_parameter_set_id);
      if (header.first_mb_in_slice == 0) {
        if (t.pictures++) add();
        mbs.resize(sps->PicWidthInMbs() * sps->FrameHeightInMbs());
        walker.BeginPicture(*sps, header, mbs.data(), mbs.size());
        slice = 0;
      }
      ++t.slices;
      walker.WalkSlice(nal, size, *sps, *pps, header, slice++);
      t.bits += mbs.front().size_bits;
    }
  });
  if (t.pictures) add();
  return t;
}

// Processor time of the calling thread: the walk runs on it alone.
double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

struct Timing {
  double wall = 1e300, cpu = 1e300;  // the best of the runs
  void Add(double w, double c) {
    wall = std::min(wall, w);
    cpu = std::min(cpu, c);
  }
};

// Both sides run in turn, runs times, and each keeps its best wall and
// processor time: the machine's load and FFmpeg's own threads make one
// run's wall clock noisy, and processor time is the steadier figure.
bool Measure(const fs::path& file, const char* name, int runs) {
  const std::vector<uint8_t> stream = looped_file::ReadFile(file.string());
  Timing ours, theirs;
  Totals t;
  for (int run = 0; run < runs; ++run) {
    const auto start = Clock::now();
    const double cpuStart = ThreadCpuSeconds();
    t = WalkAll(stream);
    ours.Add(std::chrono::duration<double>(Clock::now() - start).count(), ThreadCpuSeconds() - cpuStart);
    const spawned::Result ffmpeg = spawned::Run(
        {"ffmpeg", "-v", "fatal", "-nostdin", "-threads", "1", "-i", file.string(), "-f", "null", "-"}, true);
    if (ffmpeg.status != 0 || t.pictures == 0) {
      std::fprintf(stderr, "%s: ffmpeg status %d, %lld pictures\n", name, ffmpeg.status,
                   static_cast<long long>(t.pictures));
      return false;
    }
    theirs.Add(ffmpeg.seconds, ffmpeg.cpuSeconds);
  }
  std::printf("%s, %.0f MB: %lld pictures, %lld slices, %lld macroblocks walked, %lld errors, %lld unsupported "
              "(checksum %lld)\n",
              name, static_cast<double>(stream.size()) / (1 << 20), static_cast<long long>(t.pictures),
              static_cast<long long>(t.slices), static_cast<long long>(t.macroblocks), static_cast<long long>(t.errors),
              static_cast<long long>(t.unsupported), static_cast<long long>(t.bits));
  std::printf("  best of %d runs each, in turn:             wall       processor\n", runs);
  std::printf("  H.264 macroblock walker alone:           %7.3f s  %7.3f s\n", ours.wall, ours.cpu);
  std::printf("  ffmpeg -threads 1 -i FILE -f null -:      %7.3f s  %7.3f s\n", theirs.wall, theirs.cpu);
  std::printf("  wall clock: %.3f of ffmpeg's\n", ours.wall / theirs.wall);
  // The machine's load beside the figure: under load the ratio moves.
  double load[1] = {};
  getloadavg(load, 1);
  std::printf("  processor time: %.3f of ffmpeg's (goal: at most 0.35), load %.2f\n", ours.cpu / theirs.cpu, load[0]);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const uint64_t megabytes = argc > 1 ? std::stoull(argv[1]) : 100;
  const int runs = argc > 2 ? std::max(1, std::stoi(argv[2])) : 3;
  const fs::path dir = fs::temp_directory_path() / ("h264walk_bench_" + std::to_string(getpid()));
  fs::create_directories(dir);
  bool ok = true;
  struct Row {
    const char* name;
    const char* params;
  };
  for (const Row& row : {Row{"CABAC", "cabac=1"}, Row{"CAVLC", "cabac=0"}}) {
    const fs::path source = dir / (std::string(row.name) + ".264");
    const spawned::Result encode = spawned::Run(
        {"ffmpeg", "-v", "fatal", "-nostdin", "-y", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25", "-t", "4",
         "-pix_fmt", "yuv420p", "-c:v", "libx264", "-preset", "veryfast", "-b:v", "8M", "-g", "50", "-bf", "2",
         "-x264-params", row.params, "-f", "h264", source.string()},
        true);
    if (encode.status != 0) {
      std::fprintf(stderr, "%s: the encode failed\n", row.name);
      ok = false;
      continue;
    }
    const fs::path file = dir / (std::string(row.name) + "_looped.264");
    looped_file::WriteLooped(file, looped_file::ReadFile(source.string()), megabytes << 20);
    ok = Measure(file, row.name, runs) && ok;
    fs::remove(file);
  }
  fs::remove_all(dir);
  return ok ? 0 : 1;
}
