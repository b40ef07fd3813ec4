#pragma once
// How much slower the code runs in this build: the address and thread
// sanitizers check every memory access, which makes a thread's work take
// several times as long. Bounds that tell a wait from work scale by it.

namespace test_support {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr int kSanitizerSlowdown = 5;
#else
inline constexpr int kSanitizerSlowdown = 1;
#endif

}  // namespace test_support
