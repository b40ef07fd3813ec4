/*
 * Serves the steady clock as graph time; GetTime and direct callers of Now read the same value.
 */
#include "platform/dshow/clock.h"

#include <chrono>
#include <new>

HRESULT CSystemClock::Create(IReferenceClock** out) {
  if (!out) return E_POINTER;
  *out = new (std::nothrow) CSystemClock();
  return *out ? S_OK : E_OUTOFMEMORY;
}

REFERENCE_TIME CSystemClock::Now() {
  using Units = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;
  // One second counts as 10,000,000; fractions below 100 ns are cut.
  return std::chrono::duration_cast<Units>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

HRESULT CSystemClock::GetTime(REFERENCE_TIME* time) {
  if (!time) return E_POINTER;
  *time = Now();
  return S_OK;
}
