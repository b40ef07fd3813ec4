#include "spl/prefix_scan.h"

#include "platform/cpu/cpu.h"

namespace SPL::prefix_scan {

namespace {

Form WidestForm() {
  const uint32_t flags = cpu::CpuFlags();
#if defined(__SSE2__)
  if (flags & cpu::kAVX2) return Form::kAvx2;
  if (flags & cpu::kSSE2) return Form::kSse2;
#endif
  return Form::kPlain;
}

}  // namespace

// A search that runs before this is set (another file's start-up code) takes
// the plain form, which finds the same.
const Form kChosenForm = WidestForm();

}  // namespace SPL::prefix_scan
