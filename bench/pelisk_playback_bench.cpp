// Pelisk's engine on 1080p25 streams it makes with ffmpeg and indexes with
// the index builder: opening with an existing index, playback with the
// clock off, and paused steps and seeks, against ffmpeg decoding the same
// stream on one thread (its -benchmark times, without its start), the
// seeks against its decoding of the GOP each target lies in, cut out at
// the index offsets. Run the whole process on one core:
//   taskset -c 2 build/bin/pelisk_playback_bench [seconds]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

#include "bench/spawned.h"
#include "mainprog/backend/frame_list.h"
#include "mainprog/backend/graph/component_loader.h"
#include "mainprog/backend/navigator.h"
#include "mainprog/backend/tests/engine_parts.h"
#include "platform/dshow/registration.h"
#include "platform/memory/heap_policy.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

std::string LoadAverage() {
  double load[1] = {0};
  return getloadavg(load, 1) == 1 ? std::to_string(load[0]).substr(0, 5) : "?";
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The CPU time of this process so far (every thread), in ms.
double CpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// ffmpeg decoding `file` on one thread, as its own -benchmark tells: the
// wall and CPU time of the decoding alone, without the program's start,
// which takes longer than a GOP's decoding on a busy machine.
struct FfmpegTimes {
  bool ok = false;
  double realMs = 0, cpuMs = 0;
};
FfmpegTimes FfmpegDecode(const fs::path& file, const char* format) {
  std::string command = "ffmpeg -hide_banner -nostdin -nostats -benchmark -threads 1";
  if (format) command += std::string(" -f ") + format;
  command += " -i '" + file.string() + "' -f null - 2>&1";
  FfmpegTimes times;
  std::FILE* out = popen(command.c_str(), "r");
  if (!out) return times;
  char line[512];
  while (std::fgets(line, sizeof line, out)) {
    double user = 0, system = 0, real = 0;
    if (std::sscanf(line, "bench: utime=%lfs stime=%lfs rtime=%lfs", &user, &system, &real) == 3) {
      times = {true, real * 1000, (user + system) * 1000};
    }
  }
  if (pclose(out) != 0) times.ok = false;
  return times;
}

bool Encode(const std::vector<std::string>& codec, int seconds, const fs::path& out) {
  std::vector<std::string> args = {"ffmpeg", "-v", "fatal", "-nostdin", "-f", "lavfi", "-i",
                                   "testsrc2=size=1920x1080:rate=25", "-t", std::to_string(seconds)};
  args.insert(args.end(), codec.begin(), codec.end());
  args.push_back("-y");
  args.push_back(out.string());
  return spawned::Run(args, true).status == 0;
}

struct Figures {
  double median = 0, worst = 0;
};
Figures Summary(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2], ms.back()};
}

// ffmpeg decoding, on one thread, the GOP a paused seek to a picture has to
// decode: the bytes from the I picture it starts from (one GOP earlier for
// a picture shown before its I picture) to the next I picture after it, cut
// at the index's offsets. The streams repeat their headers at every I
// picture, so the cut decodes alone. Timed once per cut.
class GopBaseline {
 public:
  GopBaseline(const CMNavigator& navigator, const fs::path& file, const fs::path& dir, const char* format)
      : file_(file), cut_(dir / "gop.cut"), format_(format), mediaSize_(int64_t(fs::file_size(file))) {
    for (int32_t i = 0; i < navigator.GetFrameCount(); ++i)
      if (const std::optional<FrameRecord> record = navigator.GetFrame(i)) stream_.push_back(*record);
  }

  // For the picture at list position `position` (the list is in stream
  // order).
  FfmpegTimes For(int32_t position) {
    if (position < 0 || size_t(position) >= stream_.size()) return {};
    const auto target = stream_.begin() + position;
    auto start = target;
    while (start != stream_.begin() && start->type != kFrameI) --start;
    if (start->number > target->number && start != stream_.begin()) {
      --start;
      while (start != stream_.begin() && start->type != kFrameI) --start;
    }
    auto end = target + 1;
    while (end != stream_.end() && end->type != kFrameI) ++end;
    const int64_t from = start->offset, to = end == stream_.end() ? mediaSize_ : end->offset;
    const auto known = timed_.find({from, to});
    if (known != timed_.end()) return known->second;
    const FfmpegTimes times = Decode(from, to);
    timed_[{from, to}] = times;
    return times;
  }

 private:
  FfmpegTimes Decode(int64_t from, int64_t to) {
    std::FILE* in = std::fopen(file_.c_str(), "rb");
    std::FILE* out = std::fopen(cut_.c_str(), "wb");
    std::vector<char> bytes(size_t(std::max<int64_t>(0, to - from)));
    const bool cut = in && out && fseeko(in, from, SEEK_SET) == 0 &&
                     std::fread(bytes.data(), 1, bytes.size(), in) == bytes.size() &&
                     std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (in) std::fclose(in);
    if (out) std::fclose(out);
    if (!cut) return {};
    return FfmpegDecode(cut_, format_);
  }

  fs::path file_, cut_;
  const char* format_;
  int64_t mediaSize_;
  std::vector<FrameRecord> stream_;
  std::map<std::pair<int64_t, int64_t>, FfmpegTimes> timed_;
};

// Each latency against its own target's baseline: the median latency
// against the median baseline, and how far the worst latency stands from
// its bound of 1.5 × its baseline + 30 ms (at most 0 meets it).
struct AgainstBaseline {
  double median = 0, medianBaseline = 0, worst = 0, worstOverBound = -1e9;
};
AgainstBaseline Compare(const std::vector<double>& ms, const std::vector<double>& baseline) {
  AgainstBaseline result;
  const Figures ours = Summary(ms), theirs = Summary(baseline);
  result.median = ours.median;
  result.medianBaseline = theirs.median;
  result.worst = ours.worst;
  for (size_t i = 0; i < ms.size(); ++i)
    result.worstOverBound = std::max(result.worstOverBound, ms[i] - (1.5 * baseline[i] + 30));
  return result;
}

void PrintAgainstBaseline(const char* what, const AgainstBaseline& a) {
  std::printf(
      "    %s: median %.0f ms against ffmpeg's GOP %.0f ms (ratio %.2f, goal: at most 1); worst %.0f ms,"
      " %+.0f ms from its bound of 1.5 x its GOP + 30 ms (goal: at most 0)\n",
      what, a.median, a.medianBaseline, a.median / a.medianBaseline, a.worst, a.worstOverBound);
}

// Paused seeks or steps, each timed in wall and CPU time next to ffmpeg's
// decoding of the GOP its target lies in.
struct Latencies {
  std::vector<double> wall, cpu, ffmpegWall, ffmpegCpu;

  template <class Command>
  void Time(CMNavigator& navigator, GopBaseline& gops, Command command) {
    const double cpuStart = CpuMs();
    const auto start = Clock::now();
    command();
    wall.push_back(Ms(Clock::now() - start));
    cpu.push_back(CpuMs() - cpuStart);
    const FfmpegTimes gop = gops.For(navigator.CurrentPosition());
    ffmpegWall.push_back(gop.realMs);
    ffmpegCpu.push_back(gop.cpuMs);
  }
  void Print(const char* what) const {
    std::printf("  %s\n", what);
    PrintAgainstBaseline("wall time", Compare(wall, ffmpegWall));
    PrintAgainstBaseline("CPU time ", Compare(cpu, ffmpegCpu));
  }
};

bool Measure(const fs::path& file, const fs::path& index, const char* format) {
  const FfmpegTimes ffmpeg = FfmpegDecode(file, format);
  if (!ffmpeg.ok) {
    std::fprintf(stderr, "ffmpeg failed on %s\n", file.c_str());
    return false;
  }

  pelisk_test::EngineParts parts;
  pelisk_test::IndexingOwner owner;
  CMNavigator navigator(&parts.settings, nullptr, &parts.messages);
  navigator.SetEngine(&owner, parts.For());
  int32_t kind = 0;
  if (navigator.Open(index.string(), file.string(), &kind) != S_OK) {
    std::fprintf(stderr, "cannot open %s\n", file.c_str());
    return false;
  }
  navigator.Close();
  owner.mustBuild = false;
  const auto openStart = Clock::now();
  if (navigator.Open(index.string(), file.string(), &kind) != S_OK) return false;
  const double openMs = Ms(Clock::now() - openStart);
  const int32_t count = navigator.GetFrameCount();

  navigator.SetUseClock(false);
  navigator.GoToFrame(0, true);
  const int before = parts.owner.Count(EngineMessage::kEndOfStream);
  const double playCpuStart = CpuMs();
  const auto playStart = Clock::now();
  // Under scripts/callgrind --instr-atstart=no only the playback is counted.
  CALLGRIND_START_INSTRUMENTATION;
  navigator.Player()->PlayFromCurrentFrame();
  // Each message taken as it comes, as the program's window does: a loop
  // woken every few milliseconds would add its own processor time, about
  // a twentieth of an MPEG-2 picture's.
  int posted = parts.owner.WaitBeyond(0, std::chrono::milliseconds(0));
  while (parts.owner.Count(EngineMessage::kEndOfStream) == before) {
    posted = parts.owner.WaitBeyond(posted, std::chrono::milliseconds(100));
    navigator.Player()->PictureMessageTaken();
  }
  CALLGRIND_STOP_INSTRUMENTATION;
  const double playMs = Ms(Clock::now() - playStart);
  const double playCpuMs = CpuMs() - playCpuStart;
  navigator.PauseAndWait(10);
  const double perPicture = playMs / count;

  GopBaseline gops(navigator, file, index.parent_path(), format);
  std::mt19937 random(54);
  Latencies seeks, steps;
  for (int i = 0; i < 40; ++i) {
    const int32_t target = static_cast<int32_t>(random() % uint32_t(count));
    seeks.Time(navigator, gops, [&] { navigator.GoToFrame(target, true); });
  }
  navigator.GoToFrame(count / 2, true);
  for (int i = 0; i < 40; ++i)
    steps.Time(navigator, gops, [&] { i < 20 ? navigator.GoToNextFrame() : navigator.GoToPrevFrame(); });
  navigator.Close();

  std::printf("%s: %d pictures, load %s\n", file.filename().c_str(), count, LoadAverage().c_str());
  std::printf("  open with an existing index to the first picture: %.0f ms (goal: at most 1000 ms)\n", openMs);
  std::printf("  playback, clock off: %.1f pictures/s (goal: at least 25)\n", 1000 / perPicture);
  std::printf(
      "  per picture less the 5 ms pause: %.2f ms; ffmpeg -threads 1: %.2f ms; ratio %.2f (goal: at most 1.25)\n",
      perPicture - 5, ffmpeg.realMs / count, (perPicture - 5) / (ffmpeg.realMs / count));
  // Steadier than the wall time on a busy machine, but not free of the
  // pause: waking from it, with the caches refilled after whatever ran on
  // the core meanwhile, costs the streaming thread processor time that
  // ffmpeg's uninterrupted decoding does not pay.
  std::printf("  CPU per picture: %.2f ms; ffmpeg: %.2f ms; ratio %.2f\n", playCpuMs / count, ffmpeg.cpuMs / count,
              playCpuMs / ffmpeg.cpuMs);
  seeks.Print("random paused seeks");
  steps.Print("steps forward and back");
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  heap_policy::ShareOneHeapAmongThreads();  // as the program runs
  RegisterBuiltinClasses();
  SetAppDirectoryForTesting(PELISK_PROGRAM_FOLDER);
  const fs::path dir = fs::temp_directory_path() / ("pelisk_playback_bench_" + std::to_string(getpid()));
  fs::create_directories(dir);
  bool ok = true;
  const fs::path h264 = dir / "1080p25.264";
  if (Encode({"-c:v", "libx264", "-b:v", "8M", "-bf", "2", "-x264-params", "keyint=25:scenecut=0:repeat-headers=1",
              "-pix_fmt", "yuv420p", "-f", "h264"},
             seconds, h264))
    ok = Measure(h264, dir / "h264.vlmix", "h264") && ok;
  else
    ok = false;
  const fs::path mpeg2 = dir / "1080p25.m2v";
  if (Encode({"-c:v", "mpeg2video", "-b:v", "15M", "-maxrate", "15M", "-bufsize", "9M", "-g", "12", "-bf", "2",
              "-pix_fmt", "yuv420p", "-f", "mpeg2video"},
             seconds, mpeg2))
    ok = Measure(mpeg2, dir / "mpeg2.vlmix", "mpegvideo") && ok;
  else
    ok = false;
  fs::remove_all(dir);
  return ok ? 0 : 1;
}
