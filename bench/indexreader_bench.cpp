// Reading a MIX index file of a million entries (24 MB, written by the
// reader tests' writer into a temporary folder), next to cat reading the
// same file from the page cache:
//   cat FILE > /dev/null
//   the reader core: open, and every entry of every index read through an
//     entry view (time, number, offset, type);
//   the COM objects: put_IndexFileName, then get_Entry and GetTime,
//     get_Number, GetOffset and get_TypeCode for every entry.
// Each pass runs in a process of its own (this program started again), so
// its peak RSS is its own; the RSS of a pass that only starts is reported
// as the floor. Best of three runs each.
//
//   indexreader_bench [entries]

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/spawned.h"
#include "indexreader/index_reader.h"
#include "indexreader/mix_reader_if.h"
#include "indexreader/tests/mix_test_writer.h"
#include "platform/com/com_ptr.h"
#include "platform/com/module_loader.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Reads every entry through the core; the entries read, or -1.
int64_t CorePass(const std::string& file, uint64_t* checksum) {
  HRESULT hr = E_FAIL;
  const auto reader = OpenMixFile(file, &hr);
  if (!reader) return -1;
  int64_t entries = 0;
  for (size_t i = 0; i < reader->GetIndexViewCount(); ++i) {
    const auto view = reader->GetIndexView(i);
    for (uint32_t k = 0; k < view->GetHeader().entryCount; ++k) {
      const auto entry = view->CreateEntryView(k);
      *checksum += static_cast<uint64_t>(entry->GetTime() ^ entry->GetOffset()) + static_cast<uint32_t>(entry->GetNumber());
      *checksum += entry->GetTypeCode() ? entry->GetTypeCode()[0] : 0;
      ++entries;
    }
  }
  return entries;
}

// Reads every entry through the COM objects; the entries read, or -1.
int64_t ComPass(const std::string& file, uint64_t* checksum) {
  HMODULE module = CoLoadLibrary(MORVALE_PATH);
  if (!module) return -1;
  int64_t entries = -1;
  {
    ComPtr<IMIxReader2> reader;
    Bstr name(file);
    ComPtr<IMediaIndex> index;
    int32_t count = 0;
    if (CoCreateInstanceFromModule(module, CLSID_MIxReader, IID_IMIxReader2, reader.ReleaseAndGetVoidAddress()) == S_OK &&
        reader->put_IndexFileName(name.Get()) == S_OK && reader->get_Index(0, index.ReleaseAndGetAddressOf()) == S_OK &&
        index->get_EntriesCount(&count) == S_OK) {
      entries = 0;
      for (int32_t k = 0; k < count; ++k) {
        ComPtr<IIndexEntry> entry;
        if (index->get_Entry(k, entry.ReleaseAndGetAddressOf()) != S_OK) return -1;
        int32_t high = 0, low = 0, number = 0;
        entry->GetTime(&high, &low);
        *checksum += static_cast<uint32_t>(high ^ low);
        entry->GetOffset(&high, &low);
        entry->get_Number(&number);
        *checksum += static_cast<uint32_t>(high ^ low ^ number);
        Bstr type;
        entry->get_TypeCode(type.Out());
        *checksum += type.Length();
        ++entries;
      }
    }
  }
  CoFreeLibrary(module);
  return entries;
}

// This process's peak RSS in KB. (The peak wait4 reports for a child started
// by posix_spawn also counts the parent's memory at the time of the spawn.)
long PeakRssKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

// One pass in this process: writes "seconds entries peakKb checksum" to `out`.
int RunPass(const std::string& pass, const std::string& file, const std::string& out) {
  uint64_t checksum = 0;
  const auto start = Clock::now();
  const int64_t entries = pass == "core" ? CorePass(file, &checksum) : pass == "com" ? ComPass(file, &checksum) : 0;
  const double seconds = Since(start);
  std::ofstream(out) << seconds << ' ' << entries << ' ' << PeakRssKb() << ' ' << checksum << '\n';
  return entries < 0 ? 1 : 0;
}

struct Measure {
  double seconds = 1e30;
  long maxRssKb = 0;
  int64_t entries = 0;
};

bool Spawn(const std::string& self, const std::string& pass, const fs::path& file, const fs::path& out,
           Measure* best) {
  const spawned::Result run = spawned::Run({self, "--pass", pass, file.string(), out.string()}, true);
  if (run.status != 0) return false;
  double seconds = 0;
  int64_t entries = 0;
  long peakKb = 0;
  std::ifstream(out) >> seconds >> entries >> peakKb;
  best->seconds = std::min(best->seconds, seconds);
  best->maxRssKb = std::max(best->maxRssKb, peakKb);
  best->entries = entries;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--pass") return RunPass(argv[2], argv[3], argv[4]);
  const size_t count = argc > 1 ? std::stoull(argv[1]) : 1'000'000;

  const fs::path dir = fs::temp_directory_path() / ("indexreader_bench_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path file = dir / "big.vlmix";
  {
    mix_test::Bytes bytes = mix_test::FileHeaderW(u"/media/big.ts", u"M2TR", 1);
    mix_test::AppendIndex(bytes, mix_test::Descriptor(), mix_test::Entries(count));
    mix_test::WriteFile(file.string(), bytes);
  }
  const double mb = double(fs::file_size(file)) / (1 << 20);
  const std::string self = fs::read_symlink("/proc/self/exe").string();

  Measure idle, core, com;
  double cat = 1e30;
  for (int run = 0; run < 3; ++run) {
    cat = std::min(cat, spawned::Run({"cat", file.string()}, true).seconds);
    if (!Spawn(self, "idle", file, dir / "out", &idle) || !Spawn(self, "core", file, dir / "out", &core) ||
        !Spawn(self, "com", file, dir / "out", &com)) {
      std::fprintf(stderr, "a pass over %s failed\n", file.c_str());
      fs::remove_all(dir);
      return 1;
    }
  }
  fs::remove_all(dir);

  std::printf("MIX file: %.1f MB, %zu entries in one index\n", mb, count);
  std::printf("cat > /dev/null       %8.1f ms  (a process of its own)\n", cat * 1000);
  std::printf("core: open and walk   %8.1f ms  %5.2f x cat  peak RSS %6.1f MB over a %.1f MB floor  (goal <= 100 ms)\n",
              core.seconds * 1000, core.seconds / cat, (core.maxRssKb - idle.maxRssKb) / 1024.0,
              idle.maxRssKb / 1024.0);
  std::printf("COM: open and entries %8.1f ms  %5.2f x cat  peak RSS %6.1f MB over the floor  (goal <= 1 s)\n",
              com.seconds * 1000, com.seconds / cat, (com.maxRssKb - idle.maxRssKb) / 1024.0);
  if (core.entries != static_cast<int64_t>(count) || com.entries != static_cast<int64_t>(count)) {
    std::fprintf(stderr, "entries read: core %lld, COM %lld\n", static_cast<long long>(core.entries),
                 static_cast<long long>(com.entries));
    return 1;
  }
  return 0;
}
