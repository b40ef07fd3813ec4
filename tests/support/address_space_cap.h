#pragma once
// Caps the process's address space a little above what it maps now, so that
// a large allocation fails as it would on a machine out of memory; the old
// limit comes back when the cap goes. Not under the address or thread
// sanitizers, whose allocators report running out of memory themselves.

#include <sys/resource.h>

#include <fstream>
#include <string>

namespace test_support {

class AddressSpaceCap {
 public:
  explicit AddressSpaceCap(long long headroomMb = 256) {
    getrlimit(RLIMIT_AS, &saved_);
    std::ifstream status("/proc/self/status");
    long long mappedKb = 0;
    for (std::string line; std::getline(status, line);)
      if (line.rfind("VmSize:", 0) == 0) mappedKb = std::stoll(line.substr(7));
    rlimit capped = saved_;
    capped.rlim_cur = static_cast<rlim_t>(mappedKb + headroomMb * 1024) * 1024;
    active_ = mappedKb > 0 && setrlimit(RLIMIT_AS, &capped) == 0;
  }
  AddressSpaceCap(const AddressSpaceCap&) = delete;
  AddressSpaceCap& operator=(const AddressSpaceCap&) = delete;
  ~AddressSpaceCap() {
    if (active_) setrlimit(RLIMIT_AS, &saved_);
  }
  bool Active() const { return active_; }

 private:
  rlimit saved_{};
  bool active_ = false;
};

}  // namespace test_support
