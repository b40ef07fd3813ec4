/*
 * Implements arrays whose elements sit in one zeroed block, with a header that holds type, element
 * size, bounds and a lock count. Creation fixes the element size from the type, and element access
 * turns an index into a slot and copies elementSize bytes. BSTR arrays differ: the array owns its
 * strings, so strings are duplicated on the way in and out and freed on replacement or
 * destruction. SafeArrayAccessData and SafeArrayUnaccessData must be paired, since a locked array
 * cannot be destroyed.
 */
#include "platform/com/safearray.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Gives the bytes per element, with 0 marking an unsupported type; SafeArrayCreateVector relies on
// that 0 to refuse it.
uint32_t ElementSize(VARTYPE vt) {
  switch (vt) {
    case VT_I1: case VT_UI1: return 1;
    case VT_I2: case VT_UI2: case VT_BOOL: return 2;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: return 4;
    case VT_I8: case VT_UI8: case VT_R8: return 8;
    case VT_BSTR: return sizeof(BSTR);
    default: return 0;
  }
}

// For two dimensions count holds only dimension 1, so the block's real length is the product: 3 by
// 4 gives 12.
uint64_t TotalElements(const SAFEARRAY* sa) {
  return uint64_t(sa->count) * (sa->dims == 2 ? sa->outer.cElements : 1);
}

// Position of an index inside the array, or -1 when out of bounds (or the
// array is not a vector).
int64_t Slot(const SAFEARRAY* sa, const int32_t* index) {
  if (sa->dims != 1) return -1;
  // The subtraction is done in 64 bits so that extreme bounds cannot overflow. With lowerBound 5
  // and count 3, index 7 gives slot 2, while 4 and 8 give -1.
  int64_t pos = int64_t(*index) - sa->lowerBound;
  return (pos < 0 || pos >= int64_t(sa->count)) ? -1 : pos;
}

}  // namespace

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, int32_t lowerBound, uint32_t count) {
  uint32_t size = ElementSize(vt);
  if (size == 0) return nullptr;
  auto* sa = new (std::nothrow) SAFEARRAY;
  if (!sa) return nullptr;
  sa->vt = vt;
  sa->elementSize = size;
  sa->lowerBound = lowerBound;
  sa->count = count;
  if (count) {
    // Zeroed memory makes each BSTR slot start as null, which SysFreeString accepts, so a partly
    // filled array can be destroyed. An empty array keeps data null.
    sa->data = std::calloc(count, size);
    if (!sa->data) {
      delete sa;
      return nullptr;
    }
  }
  return sa;
}

SAFEARRAY* SafeArrayCreate(VARTYPE vt, uint32_t dims, const SAFEARRAYBOUND* bounds) {
  if (!bounds || dims < 1 || dims > 2) return nullptr;
  if (dims == 1) return SafeArrayCreateVector(vt, bounds[0].lLbound, bounds[0].cElements);
  // The product is taken in 64 bits and checked, because the vector's count has 32: 65536 by 65536
  // would otherwise wrap to 0.
  const uint64_t total = uint64_t(bounds[0].cElements) * bounds[1].cElements;
  if (total > UINT32_MAX) return nullptr;
  SAFEARRAY* sa = SafeArrayCreateVector(vt, bounds[0].lLbound, static_cast<uint32_t>(total));
  if (!sa) return nullptr;
  // The vector was made with the total, so count is cut back to dimension 1 after the block is
  // allocated. TotalElements multiplies it by outer again when the strings are freed.
  sa->count = bounds[0].cElements;
  sa->dims = 2;
  sa->outer = bounds[1];
  return sa;
}

HRESULT SafeArrayDestroy(SAFEARRAY* sa) {
  if (!sa) return S_OK;
  if (sa->locks) return MakeHResult(0x8002000Du);  // DISP_E_ARRAYISLOCKED
  if (sa->vt == VT_BSTR) {
    auto* items = static_cast<BSTR*>(sa->data);
    for (uint64_t i = 0; i < TotalElements(sa); ++i) SysFreeString(items[i]);
  }
  std::free(sa->data);
  delete sa;
  return S_OK;
}

uint32_t SafeArrayGetDim(SAFEARRAY* sa) { return sa ? sa->dims : 0; }

HRESULT SafeArrayGetVartype(SAFEARRAY* sa, VARTYPE* vt) {
  if (!sa || !vt) return E_INVALIDARG;
  *vt = sa->vt;
  return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* sa, uint32_t dim, int32_t* bound) {
  if (!sa || !bound) return E_INVALIDARG;
  if (dim == 2 && sa->dims == 2) {
    *bound = sa->outer.lLbound;
    return S_OK;
  }
  if (dim != 1) return DISP_E_BADINDEX;
  *bound = sa->lowerBound;
  return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* sa, uint32_t dim, int32_t* bound) {
  if (!sa || !bound) return E_INVALIDARG;
  if (dim == 2 && sa->dims == 2) {
    *bound = static_cast<int32_t>(int64_t(sa->outer.lLbound) + sa->outer.cElements - 1);
    return S_OK;
  }
  // Dimension 1 is valid for both shapes; asking a vector for dimension 2 ends here too. The upper
  // bound is inclusive: lowerBound 5 with count 3 gives 7, and an empty array from 0 gives -1.
  if (dim != 1) return DISP_E_BADINDEX;
  *bound = static_cast<int32_t>(int64_t(sa->lowerBound) + sa->count - 1);
  return S_OK;
}

HRESULT SafeArrayPutElement(SAFEARRAY* sa, const int32_t* index, const void* value) {
  if (!sa || !index) return E_INVALIDARG;
  int64_t pos = Slot(sa, index);
  if (pos < 0) return DISP_E_BADINDEX;
  if (sa->vt == VT_BSTR) {
    BSTR src = static_cast<BSTR>(const_cast<void*>(value));
    // The copy is made before the old string is freed, so a failed allocation leaves the slot
    // unchanged and storing a slot's own string back works. A null value is allowed and stores
    // null.
    BSTR copy = src ? SysAllocStringLen(src, SysStringLen(src)) : nullptr;
    if (src && !copy) return E_OUTOFMEMORY;
    BSTR& slot = static_cast<BSTR*>(sa->data)[pos];
    SysFreeString(slot);
    slot = copy;
    return S_OK;
  }
  if (!value) return E_INVALIDARG;
  std::memcpy(static_cast<char*>(sa->data) + pos * sa->elementSize, value, sa->elementSize);
  return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY* sa, const int32_t* index, void* value) {
  if (!sa || !index || !value) return E_INVALIDARG;
  int64_t pos = Slot(sa, index);
  if (pos < 0) return DISP_E_BADINDEX;
  if (sa->vt == VT_BSTR) {
    BSTR src = static_cast<BSTR*>(sa->data)[pos];
    BSTR copy = src ? SysAllocStringLen(src, SysStringLen(src)) : nullptr;
    // The caller owns the returned copy and frees it with SysFreeString; the array keeps its own.
    if (src && !copy) return E_OUTOFMEMORY;
    *static_cast<BSTR*>(value) = copy;
    return S_OK;
  }
  std::memcpy(value, static_cast<char*>(sa->data) + pos * sa->elementSize, sa->elementSize);
  return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* sa, void** data) {
  if (!sa || !data) return E_INVALIDARG;
  ++sa->locks;
  *data = sa->data;
  return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* sa) {
  if (!sa) return E_INVALIDARG;
  if (sa->locks == 0) return E_UNEXPECTED;
  --sa->locks;
  return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* sa, SAFEARRAY** copy) {
  if (!sa || !copy) return E_INVALIDARG;
  if (sa->dims != 1) return E_NOTIMPL;
  *copy = SafeArrayCreateVector(sa->vt, sa->lowerBound, sa->count);
  if (!*copy) return E_OUTOFMEMORY;
  for (uint32_t i = 0; i < sa->count; ++i) {
    int32_t index = static_cast<int32_t>(sa->lowerBound + int64_t(i));
    void* src = static_cast<char*>(sa->data) + size_t(i) * sa->elementSize;
    // SafeArrayPutElement takes a BSTR itself but other types by address, so only the string case
    // reads the pointer out of the slot.
    HRESULT hr = SafeArrayPutElement(*copy, &index, sa->vt == VT_BSTR ? *static_cast<BSTR*>(src) : src);
    if (FAILED(hr)) {
      SafeArrayDestroy(*copy);
      *copy = nullptr;
      return hr;
    }
  }
  return S_OK;
}
