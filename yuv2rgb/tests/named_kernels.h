/*
 * Gathers the forty plain conversion functions and their forty checked twins into four constant
 * tables of function pointers, so a test can pick one by enum value instead of by name. Packed and
 * planar kernels have separate tables because the planar ones take a ninth argument, and the
 * checked tables differ in returning a Status. Callers cast the layout and output enums to
 * indexes, so rows and columns must follow the enum order: a row out of place still compiles and
 * runs the wrong conversion.
 */
#pragma once
// The named kernels by layout pair, so a test can run all forty.

#include "yuv2rgb/yuv2rgb.h"

namespace yuv2rgb_test {

using PackedKernel = void (*)(const uint8_t*, uint8_t*, const uint8_t*, const uint8_t*, int, int, ptrdiff_t, ptrdiff_t);
using PlanarKernel = void (*)(const uint8_t*, uint8_t*, const uint8_t*, const uint8_t*, int, int, ptrdiff_t, ptrdiff_t,
                              int);
using CheckedPackedKernel = yuv2rgb::Status (*)(const uint8_t*, uint8_t*, const uint8_t*, const uint8_t*, int, int,
                                                ptrdiff_t, ptrdiff_t);
using CheckedPlanarKernel = yuv2rgb::Status (*)(const uint8_t*, uint8_t*, const uint8_t*, const uint8_t*, int, int,
                                                ptrdiff_t, ptrdiff_t, int);

// By [layout][output], in the order of the Packed, Planar and Output enums.
inline constexpr PackedKernel kPackedKernels[7][4] = {
    {Yuy2ToRgb32, Yuy2ToRgb24, Yuy2ToRgb565, Yuy2ToRgb555},
    {UyvyToRgb32, UyvyToRgb24, UyvyToRgb565, UyvyToRgb555},
    {YvyuToRgb32, YvyuToRgb24, YvyuToRgb565, YvyuToRgb555},
    {Y41pToRgb32, Y41pToRgb24, Y41pToRgb565, Y41pToRgb555},
    {Y211ToRgb32, Y211ToRgb24, Y211ToRgb565, Y211ToRgb555},
    {Xyuv32ToRgb32, Xyuv32ToRgb24, Xyuv32ToRgb565, Xyuv32ToRgb555},
    {CljrToRgb32, CljrToRgb24, CljrToRgb565, CljrToRgb555},
};
// The Yvu9 row takes Cb before Cr, while the other two rows take Cr first. The pointer types are
// the same, so a caller that cares about colour must mind the order.
inline constexpr PlanarKernel kPlanarKernels[3][4] = {
    {Yv12ToRgb32, Yv12ToRgb24, Yv12ToRgb565, Yv12ToRgb555},
    {Yv12InterlacedToRgb32, Yv12InterlacedToRgb24, Yv12InterlacedToRgb565, Yv12InterlacedToRgb555},
    {Yvu9ToRgb32, Yvu9ToRgb24, Yvu9ToRgb565, Yvu9ToRgb555},
};

namespace checked = yuv2rgb::checked;
// The qualifier is needed on each entry: the plain name would find the global function, whose void
// return does not match this pointer type.
inline constexpr CheckedPackedKernel kCheckedPackedKernels[7][4] = {
    {checked::Yuy2ToRgb32, checked::Yuy2ToRgb24, checked::Yuy2ToRgb565, checked::Yuy2ToRgb555},
    {checked::UyvyToRgb32, checked::UyvyToRgb24, checked::UyvyToRgb565, checked::UyvyToRgb555},
    {checked::YvyuToRgb32, checked::YvyuToRgb24, checked::YvyuToRgb565, checked::YvyuToRgb555},
    {checked::Y41pToRgb32, checked::Y41pToRgb24, checked::Y41pToRgb565, checked::Y41pToRgb555},
    {checked::Y211ToRgb32, checked::Y211ToRgb24, checked::Y211ToRgb565, checked::Y211ToRgb555},
    {checked::Xyuv32ToRgb32, checked::Xyuv32ToRgb24, checked::Xyuv32ToRgb565, checked::Xyuv32ToRgb555},
    {checked::CljrToRgb32, checked::CljrToRgb24, checked::CljrToRgb565, checked::CljrToRgb555},
};
// Rows match kPlanarKernels, so the same pair of indexes reaches a plain kernel and its checked
// twin.
inline constexpr CheckedPlanarKernel kCheckedPlanarKernels[3][4] = {
    {checked::Yv12ToRgb32, checked::Yv12ToRgb24, checked::Yv12ToRgb565, checked::Yv12ToRgb555},
    {checked::Yv12InterlacedToRgb32, checked::Yv12InterlacedToRgb24, checked::Yv12InterlacedToRgb565,
     checked::Yv12InterlacedToRgb555},
    {checked::Yvu9ToRgb32, checked::Yvu9ToRgb24, checked::Yvu9ToRgb565, checked::Yvu9ToRgb555},
};

}  // namespace yuv2rgb_test
