// Pelisk's frame list for a day of pictures at 25 a second (2,160,000
// records): the list, its three maps, the rate check and both averages;
// then the statistics file of that list next to `dd` writing a file of the
// same size in the same run.

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/spawned.h"
#include "mainprog/backend/navigator.h"
#include "mainprog/backend/tests/table_source.h"

namespace {

// Generates a synthetic table of pictures, lets the navigator open it as a frame list and then has
// it save the statistics, timing the two calls separately. The list must be open before its
// statistics can be measured. A dd run sized from the finished file then gives the write speed to
// compare with. Failed steps checked here end the program with 1, while a missed budget is only
// printed.
constexpr int kRecords = 2'160'000;

// Repeats a group of twelve: one I, three P and eight B pictures, 184,000 bytes in all. The
// 180,000 groups reach 33,120,000,000 bytes, which is why offsets are 64-bit.
std::vector<TablePicture> ADayOfPictures() {
  const std::string gop = "IBBPBBPBBPBB";
  std::vector<TablePicture> pictures(kRecords);
  int64_t offset = 0;
  for (int i = 0; i < kRecords; ++i) {
    TablePicture& p = pictures[static_cast<size_t>(i)];
    const char t = gop[static_cast<size_t>(i) % gop.size()];
    p.type = t == 'I' ? 0 : t == 'P' ? 1 : 2;
    p.number = i;
    p.size = t == 'I' ? 60000 : t == 'P' ? 20000 : 8000;
    p.offset = offset;
    // A step of 400,000 at 25 pictures a second makes 10,000,000 units a second. The cast comes
    // before the multiplication, as the product outgrows 32 bits.
    p.time = static_cast<int64_t>(i) * 400'000;
    offset += p.size;
  }
  return pictures;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Answers every call with success and does nothing, so no playback work enters the timing.
class NoPlayer : public NavigatorPlayer {
 public:
  HRESULT SeekToFrame(int32_t, bool) override { return S_OK; }
  HRESULT GetFileInfoText(StreamDescription*) override { return S_OK; }
};

}  // namespace

int main() {
  std::vector<TablePicture> pictures = ADayOfPictures();
  // Taken before the table is moved into the source below, which leaves the vector unusable for
  // this.
  const int64_t fileSize = pictures.back().offset + pictures.back().size;
  SettingsStore settings;
  // Declared before the navigator, so it is destroyed after it.
  NoPlayer player;
  CMNavigator navigator(&settings, nullptr, nullptr);

  auto source = std::make_unique<TableSource>(std::move(pictures));
  source->Open("day.ts", fileSize);
  const auto start = std::chrono::steady_clock::now();
  if (navigator.OpenFrameList(std::move(source), &player, kStreamMpeg, "day.ts", fileSize) != S_OK) {
    std::fprintf(stderr, "the list did not open\n");
    return 1;
  }
  const double listSeconds = Seconds(start);

  // A writable array, because mkdtemp replaces the X characters in place.
  char dir[] = "/tmp/pelisk_bench_XXXXXX";
  if (!::mkdtemp(dir)) return 1;
  const std::string csv = std::string(dir) + "/stats.csv", zeros = std::string(dir) + "/zeros";
  const auto writeStart = std::chrono::steady_clock::now();
  if (navigator.SaveStatistics(csv) != S_OK) return 1;
  const double csvSeconds = Seconds(writeStart);
  struct stat st {};
  ::stat(csv.c_str(), &st);
  // Rounds down and adds one, so dd writes at least as much as the statistics file and its count
  // is never zero.
  const long megabytes = static_cast<long>(st.st_size >> 20) + 1;
  const spawned::Result dd = spawned::Run(
      {"dd", "if=/dev/zero", "of=" + zeros, "bs=1M", "count=" + std::to_string(megabytes), "conv=fsync", "status=none"});
  ::unlink(csv.c_str());
  ::unlink(zeros.c_str());
  ::rmdir(dir);

  const double ours = static_cast<double>(st.st_size) / csvSeconds / 1e6;
  // Uses the bytes dd was asked to write, so the rounding up does not distort the ratio.
  const double theirs = static_cast<double>(megabytes << 20) / dd.seconds / 1e6;
  std::printf("%d records, one core:\n", kRecords);
  std::printf("  list, maps, rate check, averages  %7.3f s   budget 1.5 s  %s\n", listSeconds,
              listSeconds <= 1.5 ? "met" : "MISSED");
  std::printf("  statistics file %6.1f MB at %7.1f MB/s, dd (fsync) %7.1f MB/s: ratio %4.2f (goal >= 0.50)  %s\n",
              static_cast<double>(st.st_size) / 1e6, ours, theirs, ours / theirs,
              ours / theirs >= 0.5 ? "met" : "MISSED");
  return 0;
}
