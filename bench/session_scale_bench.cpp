// What Tanvore does when it opens a large capture, next to FFmpeg
// demultiplexing the same file (`ffmpeg -v error -i F -map 0 -c copy -f null -`)
// in the same run. Both sides run as whole processes: this program starts
// itself to run the analysis session (open, parse to the end, every element
// kept in the store), so wall time and peak RSS are measured alike for both.
//
// Inputs, each written to a temporary folder and deleted after use:
//   TS H.264 + AAC and TS MPEG-2 + AC-3, looped by FFmpeg (`-stream_loop`);
//   an H.264 elementary stream, looped byte for byte;
// each at every size asked for (GiB, default 1 and 4).
//
// Reported per input: median wall times of `runs` runs (default 3), their
// ratio and the range of the runs' ratios, the load average, peak RSS of
// both, peak RSS per element and per GiB of input. Once per input (at the
// first size), the memory given back: RSS after the parse,
// peak after the store is cleared and the file parsed again ("Restart
// parse"), RSS after the store is cleared and a small file opened instead,
// and RSS of a fresh process that opened only that small file. Each figure
// with a goal is printed with it: the transport streams at most 0.6 of
// FFmpeg's time, the H.264 elementary stream at most 40 bytes per element,
// and no input more MiB per GiB than before the store's records.
//
// Run it pinned to one core (`taskset -c N`): both sides inherit it.
//
//   session_scale_bench [sizes in GiB, comma-separated] [runs]
//   session_scale_bench --session FILE RESULT    (the child: one timed parse)
//   session_scale_bench --restart FILE SMALL RESULT

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analyser/model/analysis_session.h"
#include "bench/process_memory.h"
#include "bench/looped_file.h"
#include "bench/spawned.h"

namespace {

namespace fs = std::filesystem;

// Opens path into store and parses it to the end; the element count, or -1.
int64_t ParseWhole(const std::string& path, CElementStore& store) {
  CFileInputSource source;
  CAnalysisSession session;
  if (FAILED(source.Open(path)) || FAILED(session.Open(&source, &store))) return -1;
  const HRESULT hr = session.Parse({});
  if (hr != S_FALSE) return -1;
  return store.Count();
}

int ChildSession(const std::string& path, const std::string& result) {
  CElementStore store;
  const int64_t elements = ParseWhole(path, store);
  std::ofstream(result) << elements << '\n';
  // The store's memory goes with the process; freeing it would only add time
  // that FFmpeg's side does not spend.
  std::quick_exit(elements < 0 ? 1 : 0);
}

int ChildRestart(const std::string& path, const std::string& small, const std::string& result) {
  std::ofstream out(result);
  if (small.empty()) {
    CElementStore store;
    if (ParseWhole(path, store) < 0) return 1;
    out << bench_memory::CurrentRssKb() << '\n';
    return 0;
  }
  CElementStore store;
  if (ParseWhole(path, store) < 0) return 1;
  const long afterParse = bench_memory::CurrentRssKb();
  const long peakOne = bench_memory::PeakRssKb();
  // "Restart parse": the store is cleared and the file parsed again.
  store.Clear();
  if (ParseWhole(path, store) < 0) return 1;
  const long peakTwo = bench_memory::PeakRssKb();
  // Another file opened instead.
  store.Clear();
  if (ParseWhole(small, store) < 0) return 1;
  out << afterParse << ' ' << peakOne << ' ' << peakTwo << ' ' << bench_memory::CurrentRssKb() << '\n';
  return 0;
}

struct Input {
  const char* name;
  const char* fixture;
  bool transport;  // looped by FFmpeg, else byte for byte
  // Goals; 0 where there is none. The memory goals are the figures before
  // the store's records (1 GiB inputs): the session may not take more.
  double ratio;            // session time / FFmpeg's
  double bytesPerElement;  // peak RSS per element
  double mibPerGib;        // peak RSS per GiB of input
};

constexpr Input kInputs[] = {
    {"TS H.264 + AAC", "ts_h264_aac.ts", true, 0.6, 0, 174.6},
    {"TS MPEG-2 + AC-3", "ts_mpeg2_ac3.ts", true, 0.6, 0, 138.7},
    {"H.264 ES", "es_h264.264", false, 0, 40, 23.4},
};

// "goal <= g met" (or "NOT met") for a figure and its goal; empty without one.
std::string Goal(double figure, double goal) {
  if (goal <= 0) return "";
  char text[64];
  std::snprintf(text, sizeof text, " (goal <= %.4g %s)", goal, figure <= goal ? "met" : "NOT met");
  return text;
}

bool MakeLooped(const Input& input, const fs::path& out, uint64_t bytes) {
  const std::string fixture = std::string(VELORAN_TESTDATA_DIR) + "/" + input.fixture;
  if (!input.transport) {
    if (!fs::exists(fixture) || fs::file_size(fixture) == 0) return false;
    looped_file::WriteLooped(out, looped_file::ReadFile(fixture), bytes);
    return fs::exists(out);
  }
  return looped_file::WriteLoopedTransportStream(out, fixture, bytes);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

std::vector<long> ReadNumbers(const fs::path& path) {
  std::ifstream in(path);
  std::vector<long> numbers;
  for (long n = 0; in >> n;) numbers.push_back(n);
  return numbers;
}

void Measure(const Input& input, const fs::path& dir, double gib, int runs, bool restart) {
  const fs::path file = dir / (std::string("looped") + (input.transport ? ".ts" : ".264"));
  if (!MakeLooped(input, file, static_cast<uint64_t>(gib * double(1ULL << 30)))) {
    std::printf("%s: cannot make the looped file\n", input.name);
    return;
  }
  const double fileGib = double(fs::file_size(file)) / double(1ULL << 30);
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const fs::path result = dir / "result";
  std::vector<double> ours, theirs;
  long ourRss = 0, theirRss = 0;
  int64_t elements = 0;
  for (int run = 0; run < runs; ++run) {
    const spawned::Result session = spawned::Run({self, "--session", file.string(), result.string()});
    const std::vector<long> count = ReadNumbers(result);
    if (session.status != 0 || count.empty()) {
      std::printf("%s: the session failed\n", input.name);
      fs::remove(file);
      return;
    }
    elements = count[0];
    ours.push_back(session.seconds);
    ourRss = std::max(ourRss, session.maxRssKb);
    const spawned::Result ffmpeg =
        spawned::Run({"ffmpeg", "-v", "error", "-nostdin", "-i", file.string(), "-map", "0", "-c", "copy", "-f",
                      "null", "-"});
    if (ffmpeg.status != 0) {
      std::printf("%s: ffmpeg failed\n", input.name);
      fs::remove(file);
      return;
    }
    theirs.push_back(ffmpeg.seconds);
    theirRss = std::max(theirRss, ffmpeg.maxRssKb);
  }
  const double oursS = Median(ours), theirsS = Median(theirs);
  // Runs alternate, so a run's ratio compares times taken under the same
  // load; the range of those ratios shows how much the load moved them.
  std::vector<double> ratios;
  for (size_t i = 0; i < ours.size(); ++i) ratios.push_back(ours[i] / theirs[i]);
  const auto [lowest, highest] = std::minmax_element(ratios.begin(), ratios.end());
  double load[3] = {};
  getloadavg(load, 3);
  const double ratio = oursS / theirsS;
  std::printf("%-17s %5.2f GiB %10lld elements  session %6.2f s  ffmpeg %6.2f s  ratio %.2f%s (runs %.2f-%.2f)  "
              "load %.2f\n",
              input.name, fileGib, static_cast<long long>(elements), oursS, theirsS, ratio,
              Goal(ratio, input.ratio).c_str(), *lowest, *highest, load[0]);
  const double bytesPerElement = double(ourRss) * 1024 / double(elements);
  const double mibPerGib = ourRss / 1024.0 / fileGib;
  std::printf("%-17s peak RSS session %7.1f MiB  ffmpeg %5.1f MiB  %5.1f bytes/element%s  %6.1f MiB/GiB%s\n", "",
              ourRss / 1024.0, theirRss / 1024.0, bytesPerElement, Goal(bytesPerElement, input.bytesPerElement).c_str(),
              mibPerGib, Goal(mibPerGib, input.mibPerGib).c_str());
  if (restart) {
    const std::string small = std::string(VELORAN_TESTDATA_DIR) + "/ts_mpeg2_mp2.ts";
    const spawned::Result r = spawned::Run({self, "--restart", file.string(), small, result.string()});
    const std::vector<long> rss = ReadNumbers(result);
    const spawned::Result fresh = spawned::Run({self, "--restart", small, "", result.string()});
    const std::vector<long> freshRss = ReadNumbers(result);
    if (r.status == 0 && rss.size() == 4 && fresh.status == 0 && freshRss.size() == 1)
      std::printf("%-17s RSS after parse %.1f MiB, peak one parse %.1f MiB, peak after restart %.1f MiB, "
                  "after a small file %.1f MiB (fresh with it %.1f MiB)\n",
                  "", rss[0] / 1024.0, rss[1] / 1024.0, rss[2] / 1024.0, rss[3] / 1024.0, freshRss[0] / 1024.0);
  }
  fs::remove(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--session") == 0) return ChildSession(argv[2], argv[3]);
  if (argc == 5 && std::strcmp(argv[1], "--restart") == 0) return ChildRestart(argv[2], argv[3], argv[4]);

  std::vector<double> sizes;
  std::stringstream list(argc > 1 ? argv[1] : "1,4");
  for (std::string item; std::getline(list, item, ',');) sizes.push_back(std::stod(item));
  const int runs = argc > 2 ? std::max(1, std::stoi(argv[2])) : 3;

  const fs::path dir = fs::temp_directory_path() / ("session_scale_bench_" + std::to_string(getpid()));
  fs::create_directories(dir);
  double load[3] = {};
  if (getloadavg(load, 3) > 0) std::printf("load average %.2f %.2f %.2f\n", load[0], load[1], load[2]);
  for (const Input& input : kInputs)
    for (size_t i = 0; i < sizes.size(); ++i) Measure(input, dir, sizes[i], runs, i == 0);
  fs::remove_all(dir);
  return 0;
}
