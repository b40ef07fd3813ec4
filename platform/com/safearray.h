#pragma once
// One-dimensional SAFEARRAY, the form the component interfaces exchange
// (arrays of BSTR, of integers, of bytes).

#include <cstdint>

#include "platform/com/bstr.h"
#include "platform/com/hresult.h"

using VARTYPE = uint16_t;

enum : VARTYPE {
  VT_EMPTY = 0,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_CY = 6,
  VT_DATE = 7,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_I1 = 16,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_I8 = 20,
  VT_UI8 = 21,
  VT_INT = 22,
  VT_UINT = 23,
  VT_VOID = 24,
  VT_HRESULT = 25,
  VT_ARRAY = 0x2000,
  // Flag: the value is the address of data the variant does not own.
  VT_BYREF = 0x4000,
};

struct SAFEARRAYBOUND {
  uint32_t cElements = 0;
  int32_t lLbound = 0;
};

// Elements are addressed by one index; a two-dimensional array (made only
// so that callers expecting a vector can be given one and refuse it) holds
// its second dimension in `outer` and takes no single-index access.
struct SAFEARRAY {
  VARTYPE vt = VT_EMPTY;
  uint32_t elementSize = 0;
  int32_t lowerBound = 0;
  uint32_t count = 0;
  uint32_t locks = 0;
  void* data = nullptr;
  uint32_t dims = 1;
  SAFEARRAYBOUND outer{1, 0};
};

// Supported element types: VT_BSTR, VT_I1/UI1, VT_I2/UI2, VT_I4/UI4/INT/UINT,
// VT_I8/UI8, VT_R4, VT_R8. Others give nullptr.
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, int32_t lowerBound, uint32_t count);
// One or two dimensions (bounds[0] is dimension 1); others give nullptr.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, uint32_t dims, const SAFEARRAYBOUND* bounds);
// Frees the array and, for VT_BSTR, every string in it.
HRESULT SafeArrayDestroy(SAFEARRAY* sa);
uint32_t SafeArrayGetDim(SAFEARRAY* sa);
HRESULT SafeArrayGetVartype(SAFEARRAY* sa, VARTYPE* vt);
HRESULT SafeArrayGetLBound(SAFEARRAY* sa, uint32_t dim, int32_t* bound);
HRESULT SafeArrayGetUBound(SAFEARRAY* sa, uint32_t dim, int32_t* bound);
// Element access by index; BSTR elements are copied in both directions.
HRESULT SafeArrayPutElement(SAFEARRAY* sa, const int32_t* index, const void* value);
HRESULT SafeArrayGetElement(SAFEARRAY* sa, const int32_t* index, void* value);
HRESULT SafeArrayAccessData(SAFEARRAY* sa, void** data);
HRESULT SafeArrayUnaccessData(SAFEARRAY* sa);
HRESULT SafeArrayCopy(SAFEARRAY* sa, SAFEARRAY** copy);
