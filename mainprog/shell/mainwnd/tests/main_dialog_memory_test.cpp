// Opening and closing streams one after another: what a stream used goes
// back to the system once it is closed, so the program does not grow with
// every file it opens.

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "mainprog/backend/qt/engine_bridge.h"
#include "mainprog/shell/mainwnd/tests/main_dialog_fixture.h"
#include "platform/memory/heap_policy.h"
#include "tests/support/test_data.h"

namespace {

// Resident memory of this process in bytes.
int64_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  int64_t size = 0;
  int64_t resident = 0;
  statm >> size >> resident;
  return resident * 4096;
}

// How many arenas the heap has made so far.
int HeapArenas() {
  char* text = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  if (!out) return -1;
  malloc_info(0, out);
  std::fclose(out);
  int arenas = 0;
  for (const char* at = text; (at = std::strstr(at, "<heap nr=")) != nullptr; at += 9) ++arenas;
  std::free(text);
  return arenas;
}

// The heap as the program sets it up at its start: before the dialog and
// its engine thread are made. Threads of tests run before in this process
// keep arenas of their own, which later threads share.
struct HeapAsTheProgramSetsItUp {
  HeapAsTheProgramSetsItUp() : arenasBefore(HeapArenas()) {
    const bool shared = heap_policy::ShareOneHeapAmongThreads();
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    (void)shared;  // the sanitizer's allocator replaces glibc's: it has no arenas to set
#else
    EXPECT_TRUE(shared);
#endif
  }
  const int arenasBefore;
};

class MainDialogMemory : protected HeapAsTheProgramSetsItUp, public pelisk_test::MainDialog {
 protected:
  MainDialogMemory() {
    QObject::connect(&dialog_->Bridge(), &EngineBridge::freePagesReturned, [this] { ++returns_; });
  }

  // Opens `path`, waits for its first picture's fields, closes it and waits
  // until the free pages have gone back after the close.
  void OpenAndClose(const std::string& path) {
    ASSERT_TRUE(OpenAndWait(path)) << prompter_.texts.join("|").toStdString();
    WaitForFields();
    const int returned = returns_;
    dialog_->CloseMediaFile();
    ASSERT_TRUE(pelisk_test::Spin([&] { return returns_ > returned; }, 20000));
  }

  int returns_ = 0;
};

TEST_F(MainDialogMemory, TwentyOpensAndClosesOfA1080LineStreamLeaveTheMemoryLevel) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer's allocator keeps freed blocks in quarantine";
#endif
  if (arenasBefore > 1) GTEST_SKIP() << "tests run before in this process left " << arenasBefore << " heap arenas";
  const std::string stream = test_support::TestDataPath("es_h264_1080.264");
  // The first stream loads the components and fills the program's caches.
  ASSERT_NO_FATAL_FAILURE(OpenAndClose(stream));
  const int64_t settled = ResidentBytes();
  int64_t highest = settled;
  for (int cycle = 1; cycle <= 20; ++cycle) {
    ASSERT_NO_FATAL_FAILURE(OpenAndClose(stream)) << "cycle " << cycle;
    highest = std::max(highest, ResidentBytes());
  }
  // An open stream of 1080-line pictures holds about 80 MB; kept in the
  // arenas of the threads that decoded it, every few streams would add
  // another 30 MB or so.
  EXPECT_LT(highest - settled, int64_t{16} << 20)
      << "resident memory rose from " << settled / 1024 << " KiB to " << highest / 1024 << " KiB";
}

TEST_F(MainDialogMemory, AStreamOpenedRightAfterAnotherIsClosedKeepsTheFreePagesForItsOwnUse) {
  const std::string stream = test_support::TestDataPath("es_h264_1080.264");
  ASSERT_TRUE(OpenAndWait(stream));
  WaitForFields();
  ASSERT_TRUE(OpenAndWait(test_support::TestDataPath("ves_mpeg2.m2v")));
  WaitForFields();
  pelisk_test::SpinFor(EngineBridge::kReturnPagesAfterMs + 500);
  EXPECT_EQ(returns_, 0);
}

}  // namespace
