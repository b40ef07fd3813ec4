/*
 * Wraps a snapshot function in the matching enumerator, whose constructor runs that function once
 * before the caller gets the pointer.
 */
#include "platform/dshow/enums.h"


namespace {

template <class E, class Source, class I>
HRESULT Create(Source source, I** out) {
  // No AddRef follows the new: the object's initial reference passes to the caller.
  return GuardedCall([&]() -> HRESULT {
    if (!out) return E_POINTER;
    *out = new E(std::move(source));
    return S_OK;
  });
}

}  // namespace

HRESULT CreatePinEnumerator(PinSnapshot source, IEnumPins** out) {
  return Create<CEnumPins>(std::move(source), out);
}

HRESULT CreateMediaTypeEnumerator(MediaTypeSnapshot source, IEnumMediaTypes** out) {
  return Create<CEnumMediaTypes>(std::move(source), out);
}

HRESULT CreateFilterEnumerator(FilterSnapshot source, IEnumFilters** out) {
  return Create<CEnumFilters>(std::move(source), out);
}
