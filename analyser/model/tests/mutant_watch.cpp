#include "analyser/model/tests/mutant_watch.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>

// The sanitizer runtime's allocator interface (GCC installs no header for it).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                              void (*free_hook)(const volatile void*));
}
#endif

namespace model_test {

namespace {

// Written before each input runs, read by the handlers: a fixed buffer, as a
// signal handler may only write(2).
char gCurrent[1024];

void PrintCurrent(const char* why) {
  if (!gCurrent[0]) return;
  auto put = [](const char* s) { (void)!::write(STDERR_FILENO, s, std::strlen(s)); };
  put("\n*** ");
  put(why);
  put(" while running ");
  put(gCurrent);
  put("\n");
}

#if defined(__SANITIZE_ADDRESS__)
void OnSanitizerReport() { PrintCurrent("sanitizer report"); }
#endif

// The process's resident bytes: the pages it has touched. Large buffers are
// allocated without being filled on purpose, so the heap's own figure would
// count memory that is never used.
size_t ResidentBytes() {
  char text[128] = {};
  const int fd = ::open("/proc/self/statm", O_RDONLY);
  if (fd < 0) return 0;
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0) return 0;
  unsigned long long sizePages = 0, residentPages = 0;
  if (std::sscanf(text, "%llu %llu", &sizePages, &residentPages) != 2) return 0;
  return static_cast<size_t>(residentPages) * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

[[noreturn]] void Die(const char* why) {
  PrintCurrent(why);
  gCurrent[0] = 0;  // the abort handler need not repeat it
  std::abort();
}

#if defined(__SANITIZE_ADDRESS__)
// The largest single allocation an input may make; 0 while none runs.
std::atomic<size_t> gAllocationLimit{0};

void OnMalloc(const volatile void*, size_t size) {
  const size_t limit = gAllocationLimit.load(std::memory_order_relaxed);
  if (limit == 0 || size <= limit) return;
  char why[64];
  std::snprintf(why, sizeof why, "an allocation of %zu bytes", size);
  Die(why);
}

// The runtime takes the malloc hook only together with a free hook.
void OnFree(const volatile void*) {}
#endif

void OnFatalSignal(int signal) {
  PrintCurrent(signal == SIGABRT ? "abort" : "fatal signal");
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void InstallHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  std::signal(SIGABRT, &OnFatalSignal);
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers catch the other fatal signals themselves and then call this.
  __sanitizer_set_death_callback(&OnSanitizerReport);
  __sanitizer_install_malloc_and_free_hooks(&OnMalloc, &OnFree);
#else
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) std::signal(signal, &OnFatalSignal);
#endif
}

}  // namespace

MutantWatch::MutantWatch(Limits limits) : limits_(limits) {
  InstallHandlers();
  watchdog_ = std::thread([this] { Watch(); });
}

MutantWatch::~MutantWatch() {
  {
    std::lock_guard lock(lock_);
    stop_ = true;
  }
  changed_.notify_all();
  watchdog_.join();
  gCurrent[0] = 0;
}

void MutantWatch::Begin(const std::string& what, const std::vector<uint8_t>& bytes) {
  if (const char* path = std::getenv("VELORAN_SAVE_MUTANT"); path && *path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::snprintf(gCurrent, sizeof gCurrent, "%s", what.c_str());
#if defined(__SANITIZE_ADDRESS__)
  gAllocationLimit.store(limits_.memory, std::memory_order_relaxed);
#endif
  const size_t resident = ResidentBytes();
  {
    std::lock_guard lock(lock_);
    residentAtBegin_ = resident;
    running_ = true;
    ++generation_;
  }
  changed_.notify_all();
}

void MutantWatch::End() {
#if defined(__SANITIZE_ADDRESS__)
  gAllocationLimit.store(0, std::memory_order_relaxed);
#endif
  {
    std::lock_guard lock(lock_);
    running_ = false;
    ++generation_;
  }
  changed_.notify_all();
  gCurrent[0] = 0;
}

void MutantWatch::Watch() {
  // Often enough to see an allocation that grows without bound before it
  // takes the machine's memory.
  constexpr std::chrono::milliseconds kSample{5};
  std::unique_lock lock(lock_);
  while (!stop_) {
    if (!running_) {
      changed_.wait(lock);
      continue;
    }
    const uint64_t generation = generation_;
    const auto deadline = std::chrono::steady_clock::now() + limits_.time;
    while (!stop_ && generation_ == generation) {
      if (const size_t resident = ResidentBytes(); resident > residentAtBegin_ + limits_.memory) {
        char why[96];
        std::snprintf(why, sizeof why, "resident memory grown by %zu bytes", resident - residentAtBegin_);
        Die(why);
      }
      if (std::chrono::steady_clock::now() >= deadline)
        Die(("no end after " + std::to_string(limits_.time.count()) + " s").c_str());
      changed_.wait_for(lock, kSample);
    }
  }
}

}  // namespace model_test
