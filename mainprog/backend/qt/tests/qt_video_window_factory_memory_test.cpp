// The Qt video windows when memory runs out for a display: the user is
// told with the display's own message, as with any other window.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <fstream>
#include <string>
#include <vector>

#include "mainprog/backend/qt/qt_video_window_factory.h"
#include "mainprog/backend/qt/tests/test_prompter.h"
#include "mainprog/backend/tests/engine_parts.h"

namespace {

// Caps the address space a little above what the process maps now, so a
// display of the largest picture cannot be allocated; lifted again when
// it goes.
class AddressSpaceCap {
 public:
  AddressSpaceCap() {
    getrlimit(RLIMIT_AS, &saved_);
    std::ifstream status("/proc/self/status");
    std::string line;
    long long mappedKb = 0;
    while (std::getline(status, line))
      if (line.rfind("VmSize:", 0) == 0) mappedKb = std::stoll(line.substr(7));
    rlimit capped = saved_;
    capped.rlim_cur = rlim_t(mappedKb) * 1024 + (rlim_t(256) << 20);
    active_ = mappedKb > 0 && setrlimit(RLIMIT_AS, &capped) == 0;
  }
  ~AddressSpaceCap() {
    if (active_) setrlimit(RLIMIT_AS, &saved_);
  }
  bool Active() const { return active_; }

 private:
  rlimit saved_{};
  bool active_ = false;
};

constexpr int kLargest = 16384;  // a 1 GiB display

TEST(QtVideoWindowFactoryMemory, ADisplayThatCannotBeMadeIsToldWithItsMessage) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer's allocator reports running out of memory itself";
#endif
  SettingsStore settings;
  pelisk_test::TestPrompter prompter;
  pelisk_test::MessageLog messages;
  QtVideoWindowFactory factory(&settings, nullptr, &prompter);
  factory.SetNotifier(&messages);
  HRESULT hr = S_OK;
  std::unique_ptr<PlaybackWindow> small = factory.Create(16, 16, nullptr, &hr);
  ASSERT_TRUE(small);
  {
    AddressSpaceCap cap;
    ASSERT_TRUE(cap.Active());
    hr = S_OK;
    EXPECT_FALSE(factory.Create(kLargest, kLargest, nullptr, &hr));
    EXPECT_TRUE(FAILED(hr));
    EXPECT_TRUE(FAILED(small->SetPictureSize(kLargest, kLargest)));
  }
  const std::vector<std::string> expected = {
      "error: E_OUTOFMEMORY\nin CreateWindowedDisplay() function (CreateSurface(BackBuffer))",
      "error: E_OUTOFMEMORY\nin CreateWindowedDisplay() function"};
  EXPECT_EQ(messages.Texts(), expected);
}

}  // namespace
