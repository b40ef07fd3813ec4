// The media graph's file source reading a large file in 64 KiB aligned
// reads (SyncReadAligned, as a pulling splitter does) next to dd reading
// the same file with the same block size in the same run, warm cache.
// A test stream is looped into a temp file of at least the given size.
//
//   dshow_file_source_bench [megabytes]   (default 1024)

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/looped_file.h"
#include "bench/spawned.h"
#include "platform/com/com_ptr.h"
#include "platform/dshow/allocator.h"
#include "platform/dshow/filesource.h"
#include "platform/text/utf.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr LONG kBlock = 64 * 1024;

// Bytes read and seconds taken.
std::pair<uint64_t, double> OurRead(const std::string& path) {
  ComPtr<IBaseFilter> filter;
  ComPtr<IFileSourceFilter> file;
  ComPtr<IPin> pin;
  ComPtr<IAsyncReader> reader;
  if (FAILED(CAsyncFileSource::CreateInstance(IID_IBaseFilter, filter.ReleaseAndGetVoidAddress())) ||
      FAILED(filter->QueryInterface(IID_IFileSourceFilter, file.ReleaseAndGetVoidAddress())) ||
      FAILED(file->Load(Utf8ToUtf16(path).c_str(), nullptr)) ||
      FAILED(filter->FindPin(u"Output", pin.ReleaseAndGetAddressOf())) ||
      FAILED(pin->QueryInterface(IID_IAsyncReader, reader.ReleaseAndGetVoidAddress()))) {
    std::fprintf(stderr, "cannot open %s\n", path.c_str());
    std::exit(1);
  }
  ALLOCATOR_PROPERTIES props{1, kBlock, 1, 0};
  ComPtr<IMemAllocator> allocator;
  reader->RequestAllocator(nullptr, &props, allocator.ReleaseAndGetAddressOf());
  allocator->Commit();
  ComPtr<IMediaSample> sample;
  allocator->GetBuffer(sample.ReleaseAndGetAddressOf(), nullptr, nullptr, 0);
  LONGLONG total = 0, available = 0;
  reader->Length(&total, &available);
  uint64_t read = 0;
  auto t0 = Clock::now();
  for (LONGLONG pos = 0; pos < total; pos += kBlock) {
    REFERENCE_TIME start = pos * UNITS, stop = (pos + kBlock) * UNITS;
    sample->SetTime(&start, &stop);
    if (FAILED(reader->SyncReadAligned(sample.Get()))) break;
    read += uint64_t(sample->GetActualDataLength());
  }
  double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  sample = nullptr;
  allocator->Decommit();
  return {read, seconds};
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t megabytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1024;
  if (megabytes == 0) megabytes = 1;
  const std::string pattern = std::string(VELORAN_TESTDATA_DIR) + "/mp4_mpeg4_aac.mp4";
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("dshow_file_source_bench." + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string big = (dir / "big.bin").string();
  looped_file::WriteLooped(big, looped_file::ReadFile(pattern), megabytes << 20);
  const uint64_t size = std::filesystem::file_size(big);

  // Warm the cache, then the two readers, twice each, the better run kept.
  spawned::Run({"dd", "if=" + big, "of=/dev/null", "bs=64k", "status=none"});
  double dd = 1e30, ours = 1e30;
  uint64_t read = 0;
  for (int round = 0; round < 2; ++round) {
    spawned::Result r = spawned::Run({"dd", "if=" + big, "of=/dev/null", "bs=64k", "status=none"});
    if (r.status != 0) {
      std::fprintf(stderr, "dd failed\n");
      return 1;
    }
    dd = std::min(dd, r.seconds);
    auto [bytes, seconds] = OurRead(big);
    read = bytes;
    ours = std::min(ours, seconds);
  }
  std::filesystem::remove_all(dir);
  if (read != size) std::fprintf(stderr, "read %llu of %llu bytes\n", (unsigned long long)read, (unsigned long long)size);
  const double mb = double(size) / (1 << 20);
  std::printf("file source %.0f MiB in 64 KiB reads: ours %.3f s (%.0f MiB/s), dd %.3f s (%.0f MiB/s), "
              "throughput ratio %.2f (goal >= 0.9)\n",
              mb, ours, mb / ours, dd, mb / dd, dd / ours);
  return 0;
}
