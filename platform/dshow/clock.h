#pragma once
// The reference clock of a graph: a monotonic time in 100 ns units.
// Renderers wait for their samples themselves, so only GetTime is offered.

#include "platform/com/unknown.h"
#include "platform/dshow/interfaces.h"

class CSystemClock : public ComObject<IReferenceClock> {
 public:
  // A new clock as an IReferenceClock with one reference.
  static HRESULT Create(IReferenceClock** out);

  HRESULT GetTime(REFERENCE_TIME* time) override;
  HRESULT AdviseTime(REFERENCE_TIME, REFERENCE_TIME, Event*, uintptr_t*) override { return E_NOTIMPL; }
  HRESULT AdvisePeriodic(REFERENCE_TIME, REFERENCE_TIME, Event*, uintptr_t*) override { return E_NOTIMPL; }
  HRESULT Unadvise(uintptr_t) override { return E_NOTIMPL; }

  // The same time without a call through the interface.
  static REFERENCE_TIME Now();
};
