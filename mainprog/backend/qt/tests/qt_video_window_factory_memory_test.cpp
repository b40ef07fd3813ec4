// The Qt video windows when memory runs out for a display: the user is
// told with the display's own message, as with any other window.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mainprog/backend/qt/qt_video_window_factory.h"
#include "mainprog/backend/qt/tests/test_prompter.h"
#include "mainprog/backend/tests/engine_parts.h"
#include "tests/support/address_space_cap.h"

namespace {

using test_support::AddressSpaceCap;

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
