// Pelisk's engine on 1080p25 streams it makes with ffmpeg and indexes with
// the index builder: opening with an existing index, playback with the
// clock off, and paused steps and seeks, against ffmpeg decoding the same
// stream on one thread. Run the whole process on one core:
//   taskset -c 2 build/bin/pelisk_playback_bench [seconds]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>
#include <unistd.h>

#include "bench/spawned.h"
#include "mainprog/backend/frame_list.h"
#include "mainprog/backend/graph/component_loader.h"
#include "mainprog/backend/navigator.h"
#include "mainprog/backend/tests/engine_parts.h"
#include "platform/dshow/registration.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

std::string LoadAverage() {
  double load[1] = {0};
  return getloadavg(load, 1) == 1 ? std::to_string(load[0]).substr(0, 5) : "?";
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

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

bool Measure(const fs::path& file, const fs::path& index, int gopLength) {
  const spawned::Result ffmpeg =
      spawned::Run({"ffmpeg", "-v", "fatal", "-nostdin", "-threads", "1", "-i", file.string(), "-f", "null", "-"}, true);
  if (ffmpeg.status != 0) {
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
  const double ffmpegPerPicture = ffmpeg.seconds * 1000 / count;

  navigator.SetUseClock(false);
  navigator.GoToFrame(0, true);
  const int before = parts.owner.Count(EngineMessage::kEndOfStream);
  const auto playStart = Clock::now();
  navigator.Player()->PlayFromCurrentFrame();
  while (parts.owner.Count(EngineMessage::kEndOfStream) == before) {
    navigator.Player()->PictureMessageTaken();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const double playMs = Ms(Clock::now() - playStart);
  navigator.PauseAndWait(10);
  const double perPicture = playMs / count;

  std::mt19937 random(54);
  std::vector<double> seeks, steps;
  for (int i = 0; i < 40; ++i) {
    const auto start = Clock::now();
    navigator.GoToFrame(static_cast<int32_t>(random() % uint32_t(count)), true);
    seeks.push_back(Ms(Clock::now() - start));
  }
  navigator.GoToFrame(count / 2, true);
  for (int i = 0; i < 40; ++i) {
    const auto start = Clock::now();
    if (i < 20)
      navigator.GoToNextFrame();
    else
      navigator.GoToPrevFrame();
    steps.push_back(Ms(Clock::now() - start));
  }
  navigator.Close();

  // A paused seek decodes from the I picture before the target: on average
  // half a GOP, at worst a whole one (plus an open GOP's leading pictures).
  const double gopMs = ffmpegPerPicture * gopLength;
  const Figures seek = Summary(seeks), step = Summary(steps);
  std::printf("%s: %d pictures, load %s\n", file.filename().c_str(), count, LoadAverage().c_str());
  std::printf("  open with an existing index to the first picture: %.0f ms (goal: at most 1000 ms)\n", openMs);
  std::printf("  playback, clock off: %.1f pictures/s (goal: at least 25)\n", 1000 / perPicture);
  std::printf("  per picture less the 5 ms pause: %.2f ms; ffmpeg -threads 1: %.2f ms; ratio %.2f (goal: at most 1.25)\n",
              perPicture - 5, ffmpegPerPicture, (perPicture - 5) / ffmpegPerPicture);
  std::printf("  random paused seeks: median %.0f ms, worst %.0f ms; ffmpeg's GOP of %d: %.0f ms"
              " (goal: median at most %.0f, worst at most %.0f)\n",
              seek.median, seek.worst, gopLength, gopMs, gopMs, 1.5 * gopMs + 30);
  std::printf("  steps forward and back: median %.0f ms, worst %.0f ms\n", step.median, step.worst);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  RegisterBuiltinClasses();
  SetAppDirectoryForTesting(PELISK_PROGRAM_FOLDER);
  const fs::path dir = fs::temp_directory_path() / ("pelisk_playback_bench_" + std::to_string(getpid()));
  fs::create_directories(dir);
  bool ok = true;
  const fs::path h264 = dir / "1080p25.264";
  if (Encode({"-c:v", "libx264", "-b:v", "8M", "-bf", "2", "-x264-params", "keyint=25:scenecut=0:repeat-headers=1",
              "-pix_fmt", "yuv420p", "-f", "h264"},
             seconds, h264))
    ok = Measure(h264, dir / "h264.vlmix", 25) && ok;
  else
    ok = false;
  const fs::path mpeg2 = dir / "1080p25.m2v";
  if (Encode({"-c:v", "mpeg2video", "-b:v", "15M", "-maxrate", "15M", "-bufsize", "9M", "-g", "12", "-bf", "2",
              "-pix_fmt", "yuv420p", "-f", "mpeg2video"},
             seconds, mpeg2))
    ok = Measure(mpeg2, dir / "mpeg2.vlmix", 12) && ok;
  else
    ok = false;
  fs::remove_all(dir);
  return ok ? 0 : 1;
}
