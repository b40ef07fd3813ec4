// The named kernels: each one forwards to the shared picture loops with its
// layout pair and the row kernels of this processor.

#include "yuv2rgb/yuv2rgb.h"

using namespace yuv2rgb;

// Sets the pattern for the packed functions that follow. The third and fourth pointers are never
// read; they hold the places where the planar functions take their chroma planes, so null is fine
// there. dstPad and srcPad are the bytes between the end of one row and the start of the next, not
// row pitches, and both are 0 when rows touch.
void Yuy2ToRgb32(const uint8_t* src, uint8_t* dst, const uint8_t* /*unused3*/, const uint8_t* /*unused4*/, int width,
                 int height, ptrdiff_t dstPad, ptrdiff_t srcPad) {
  // The row kernel table is fetched on each call and passed on, so this function keeps no state of
  // its own. The two enum values are all that sets it apart from its neighbours, and they must
  // agree with its name, since nothing in the signature would reveal a mismatch.
  ConvertPacked(GetRowKernels(), Packed::kYuy2, Output::kRgb32, src, dst, width, height, dstPad, srcPad);
}
// The source side is the same as for Yuy2ToRgb32, srcPad included, but dstPad has to be worked out
// anew, because the length of a destination row depends on the output format.
void Yuy2ToRgb24(const uint8_t* src, uint8_t* dst, const uint8_t* /*unused3*/, const uint8_t* /*unused4*/, int width,
                 int height, ptrdiff_t dstPad, ptrdiff_t srcPad) {
  ConvertPacked(GetRowKernels(), Packed::kYuy2, Output::kRgb24, src, dst, width, height, dstPad, srcPad);
}
// Pixels come out as 16-bit words, low byte first, with red in the top five bits, green in the
// next six and blue in the low five. Each channel is the 32-bit output with its low bits dropped,
// not rounded or dithered, so a value of 7 becomes 0 in red and blue but 1 in green.
void Yuy2ToRgb565(const uint8_t* src, uint8_t* dst, const uint8_t* /*unused3*/, const uint8_t* /*unused4*/, int width,
                  int height, ptrdiff_t dstPad, ptrdiff_t srcPad) {
  ConvertPacked(GetRowKernels(), Packed::kYuy2, Output::kRgb565, src, dst, width, height, dstPad, srcPad);
}
// Five bits per channel leave the top bit of the word 0, so full white is 0x7FFF here against
// 0xFFFF from Yuy2ToRgb565.
void Yuy2ToRgb555(const uint8_t* src, uint8_t* dst, const uint8_t* /*unused3*/, const uint8_t* /*unused4*/, int width,
                  int height, ptrdiff_t dstPad, ptrdiff_t srcPad) {
  // The 565 and 555 outputs both use two-byte pixels, so naming the wrong one here would keep the
  // picture's geometry and spoil only its colours.
  ConvertPacked(GetRowKernels(), Packed::kYuy2, Output::kRgb555, src, dst, width, height, dstPad, srcPad);
}
// Two pixels take four bytes, U, Y0, V, Y1, and share the chroma. A 720-pixel row is thus 1440
// bytes, and a source whose rows start 1472 bytes apart is passed with srcPad 32. The width must
// be even, as the SSE2 row works in pairs: for width 5 its narrow loop would write six pixels.
void UyvyToRgb32(const uint8_t* src, uint8_t* dst, const uint8_t* /*unused3*/, const uint8_t* /*unused4*/, int width,
                 int height, ptrdiff_t dstPad, ptrdiff_t srcPad) {
  // InitRowKernelsSse2 puts UyvyRgb32Row in the table at this pair. That row converts 16 pixels
  // per step and finishes other widths with an overlapping step, so width 20 gives steps at pixels
  // 0 and 4.
  ConvertPacked(GetRowKernels(), Packed::kUyvy, Output::kRgb32, src, dst, width, height, dstPad, srcPad);
}
// InitRowKernelsSse2 and InitRowKernelsAvx2 set no entry for this pair, so a change to
// UyvyRgb32Row does not reach this function.
void UyvyToRgb24(const uint8_t* src, uint8_t* dst, const uint8_t* /*unused3*/, const uint8_t* /*unused4*/, int width,
                 int height, ptrdiff_t dstPad, ptrdiff_t srcPad) {
  ConvertPacked(GetRowKernels(), Packed::kUyvy, Output::kRgb24, src, dst, width, height, dstPad, srcPad);
}
// Green has one bit more than red and blue, so a grey pixel does not give equal fields: 100 in
// each channel becomes 12, 25 and 12.
void UyvyToRgb565(const uint8_t* src, uint8_t* dst, const uint8_t* /*unused3*/, const uint8_t* /*unused4*/, int width,
                  int height, ptrdiff_t dstPad, ptrdiff_t srcPad) {
  ConvertPacked(GetRowKernels(), Packed::kUyvy, Output::kRgb565, src, dst, width, height, dstPad, srcPad);
}
// Grey keeps equal fields in this format: 100 in each channel becomes 12, 12 and 12, which is the
// word 12684.
void UyvyToRgb555(const uint8_t* src, uint8_t* dst, const uint8_t* /*unused3*/, const uint8_t* /*unused4*/, int width,
                  int height, ptrdiff_t dstPad, ptrdiff_t srcPad) {
  ConvertPacked(GetRowKernels(), Packed::kUyvy, Output::kRgb555, src, dst, width, height, dstPad, srcPad);
}
// The layout is taken on the caller's word. YVYU and UYVY pictures have the same size, so feeding
// one to the other's function raises no error and simply gives wrong colours.
void YvyuToRgb32(const uint8_t* src, uint8_t* dst, const uint8_t* /*unused3*/, const uint8_t* /*unused4*/, int width,
                 int height, ptrdiff_t dstPad, ptrdiff_t srcPad) {
  // The source pointer comes before the destination pointer, but dstPad comes before srcPad. Both
  // pads have the same type, so exchanging them would compile.
  ConvertPacked(GetRowKernels(), Packed::kYvyu, Output::kRgb32, src, dst, width, height, dstPad, srcPad);
}
void YvyuToRgb24(const uint8_t* src, uint8_t* dst, const uint8_t* /*unused3*/, const uint8_t* /*unused4*/, int width,
                 int height, ptrdiff_t dstPad, ptrdiff_t srcPad) {
  ConvertPacked(GetRowKernels(), Packed::kYvyu, Output::kRgb24, src, dst, width, height, dstPad, srcPad);
}
// The destination needs two bytes per pixel plus the padding: a 64 by 8 picture with dstPad 0
// fills 1024 bytes.
void YvyuToRgb565(const uint8_t* src, uint8_t* dst, const uint8_t* /*unused3*/, const uint8_t* /*unused4*/, int width,
                  int height, ptrdiff_t dstPad, ptrdiff_t srcPad) {
  ConvertPacked(GetRowKernels(), Packed::kYvyu, Output::kRgb565, src, dst, width, height, dstPad, srcPad);
}
// The tests reach this function as kPackedKernels[2][3], so a change to the numbering of Packed or
// Output has to be carried over to that table.
void YvyuToRgb555(const uint8_t* src, uint8_t* dst, const uint8_t* /*unused3*/, const uint8_t* /*unused4*/, int width,
                  int height, ptrdiff_t dstPad, ptrdiff_t srcPad) {
  ConvertPacked(GetRowKernels(), Packed::kYvyu, Output::kRgb555, src, dst, width, height, dstPad, srcPad);
}
// Width and height count pixels whatever the source packing, so a caller does not scale them for
// this layout; only the pads are in bytes.
void Y41pToRgb32(const uint8_t* src, uint8_t* dst, const uint8_t* /*unused3*/, const uint8_t* /*unused4*/, int width,
                 int height, ptrdiff_t dstPad, ptrdiff_t srcPad) {
  ConvertPacked(GetRowKernels(), Packed::kY41p, Output::kRgb32, src, dst, width, height, dstPad, srcPad);
}
// For one source picture srcPad is the same across the four Y41P functions; only dstPad changes
// with the output.
void Y41pToRgb24(const uint8_t* src, uint8_t* dst, const uint8_t* /*unused3*/, const uint8_t* /*unused4*/, int width,
                 int height, ptrdiff_t dstPad, ptrdiff_t srcPad) {
  ConvertPacked(GetRowKernels(), Packed::kY41p, Output::kRgb24, src, dst, width, height, dstPad, srcPad);
}
void Y41pToRgb565(const uint8_t* src, uint8_t* dst, const uint8_t* /*unused3*/, const uint8_t* /*unused4*/, int width,
                  int height, ptrdiff_t dstPad, ptrdiff_t srcPad) {
  ConvertPacked(GetRowKernels(), Packed::kY41p, Output::kRgb565, src, dst, width, height, dstPad, srcPad);
}
// The result is held to the same rule as for the other layouts: this word must equal the
// Y41pToRgb32 pixel with the low three bits of each channel dropped.
void Y41pToRgb555(const uint8_t* src, uint8_t* dst, const uint8_t* /*unused3*/, const uint8_t* /*unused4*/, int width,
                  int height, ptrdiff_t dstPad, ptrdiff_t srcPad) {
  ConvertPacked(GetRowKernels(), Packed::kY41p, Output::kRgb555, src, dst, width, height, dstPad, srcPad);
}
// Nothing is returned, and the arguments go to ConvertPacked just as they come. A caller who wants
// them checked first, with a status to act on, calls the function of the same name in
// yuv2rgb::checked.
void Y211ToRgb32(const uint8_t* src, uint8_t* dst, const uint8_t* /*unused3*/, const uint8_t* /*unused4*/, int width,
                 int height, ptrdiff_t dstPad, ptrdiff_t srcPad) {
  ConvertPacked(GetRowKernels(), Packed::kY211, Output::kRgb32, src, dst, width, height, dstPad, srcPad);
}
void Y211ToRgb24(const uint8_t* src, uint8_t* dst, const uint8_t* /*unused3*/, const uint8_t* /*unused4*/, int width,
                 int height, ptrdiff_t dstPad, ptrdiff_t srcPad) {
  ConvertPacked(GetRowKernels(), Packed::kY211, Output::kRgb24, src, dst, width, height, dstPad, srcPad);
}
// The destination is addressed in bytes although its pixels are 16-bit words, so one spare word at
// the end of a row means dstPad 2, not 1.
void Y211ToRgb565(const uint8_t* src, uint8_t* dst, const uint8_t* /*unused3*/, const uint8_t* /*unused4*/, int width,
                  int height, ptrdiff_t dstPad, ptrdiff_t srcPad) {
  ConvertPacked(GetRowKernels(), Packed::kY211, Output::kRgb565, src, dst, width, height, dstPad, srcPad);
}
void Y211ToRgb555(const uint8_t* src, uint8_t* dst, const uint8_t* /*unused3*/, const uint8_t* /*unused4*/, int width,
                  int height, ptrdiff_t dstPad, ptrdiff_t srcPad) {
  ConvertPacked(GetRowKernels(), Packed::kY211, Output::kRgb555, src, dst, width, height, dstPad, srcPad);
}
// Both parts of the name end in 32, yet kXyuv32 is a source layout and kRgb32 an output. They
// belong to different enums, so exchanging them in the call does not compile.
void Xyuv32ToRgb32(const uint8_t* src, uint8_t* dst, const uint8_t* /*unused3*/, const uint8_t* /*unused4*/, int width,
                   int height, ptrdiff_t dstPad, ptrdiff_t srcPad) {
  ConvertPacked(GetRowKernels(), Packed::kXyuv32, Output::kRgb32, src, dst, width, height, dstPad, srcPad);
}
void Xyuv32ToRgb24(const uint8_t* src, uint8_t* dst, const uint8_t* /*unused3*/, const uint8_t* /*unused4*/, int width,
                   int height, ptrdiff_t dstPad, ptrdiff_t srcPad) {
  ConvertPacked(GetRowKernels(), Packed::kXyuv32, Output::kRgb24, src, dst, width, height, dstPad, srcPad);
}
// Source and destination rows differ in length here, so a pad that suits one side cannot be
// assumed to suit the other.
void Xyuv32ToRgb565(const uint8_t* src, uint8_t* dst, const uint8_t* /*unused3*/, const uint8_t* /*unused4*/, int width,
                    int height, ptrdiff_t dstPad, ptrdiff_t srcPad) {
  ConvertPacked(GetRowKernels(), Packed::kXyuv32, Output::kRgb565, src, dst, width, height, dstPad, srcPad);
}
void Xyuv32ToRgb555(const uint8_t* src, uint8_t* dst, const uint8_t* /*unused3*/, const uint8_t* /*unused4*/, int width,
                    int height, ptrdiff_t dstPad, ptrdiff_t srcPad) {
  ConvertPacked(GetRowKernels(), Packed::kXyuv32, Output::kRgb555, src, dst, width, height, dstPad, srcPad);
}
// A layout added to Packed needs four functions like this group, four checked twins, and a new row
// in both packed tables of the tests, in the place its enum value gives.
void CljrToRgb32(const uint8_t* src, uint8_t* dst, const uint8_t* /*unused3*/, const uint8_t* /*unused4*/, int width,
                 int height, ptrdiff_t dstPad, ptrdiff_t srcPad) {
  ConvertPacked(GetRowKernels(), Packed::kCljr, Output::kRgb32, src, dst, width, height, dstPad, srcPad);
}
void CljrToRgb24(const uint8_t* src, uint8_t* dst, const uint8_t* /*unused3*/, const uint8_t* /*unused4*/, int width,
                 int height, ptrdiff_t dstPad, ptrdiff_t srcPad) {
  ConvertPacked(GetRowKernels(), Packed::kCljr, Output::kRgb24, src, dst, width, height, dstPad, srcPad);
}
// Byte order in memory, by example: a pixel with B 200, G 100, R 50 is the word 0x3339, stored as
// 0x39 and then 0x33.
void CljrToRgb565(const uint8_t* src, uint8_t* dst, const uint8_t* /*unused3*/, const uint8_t* /*unused4*/, int width,
                  int height, ptrdiff_t dstPad, ptrdiff_t srcPad) {
  ConvertPacked(GetRowKernels(), Packed::kCljr, Output::kRgb565, src, dst, width, height, dstPad, srcPad);
}
// The pixel with B 200, G 100, R 50 is 0x1999 in this format, stored as 0x99 and then 0x19.
void CljrToRgb555(const uint8_t* src, uint8_t* dst, const uint8_t* /*unused3*/, const uint8_t* /*unused4*/, int width,
                  int height, ptrdiff_t dstPad, ptrdiff_t srcPad) {
  ConvertPacked(GetRowKernels(), Packed::kCljr, Output::kRgb555, src, dst, width, height, dstPad, srcPad);
}
// Sets the pattern for the planar functions. The third pointer is Cr and the fourth Cb, while
// ConvertPlanar is given Cb first, so the two change places in the call. A mistake here swaps
// colours without an error: Y 16, Cb 128, Cr 178 gives R 80, G 0, B 0, but with the chroma
// exchanged it gives R 0, G 0, B 101.
void Yv12ToRgb32(const uint8_t* luma, uint8_t* dst, const uint8_t* cr, const uint8_t* cb, int width, int height,
                 ptrdiff_t dstPitch, ptrdiff_t lumaStride, int flip) {
  // flip is reduced to true or false, so any nonzero value, -1 included, means the same.
  ConvertPlanar(GetRowKernels(), Planar::kYv12, Output::kRgb32, luma, dst, cb, cr, width, height, dstPitch, lumaStride,
                flip != 0);
}
// dstPitch and lumaStride run from the start of one row to the start of the next, unlike the pads
// of the packed functions. With touching rows of 720 pixels, Yv12ToRgb32 needs dstPitch 2880 where
// UyvyToRgb32 needs dstPad 0.
void Yv12ToRgb24(const uint8_t* luma, uint8_t* dst, const uint8_t* cr, const uint8_t* cb, int width, int height,
                 ptrdiff_t dstPitch, ptrdiff_t lumaStride, int flip) {
  ConvertPlanar(GetRowKernels(), Planar::kYv12, Output::kRgb24, luma, dst, cb, cr, width, height, dstPitch, lumaStride,
                flip != 0);
}
// lumaStride is the only source stride in the argument list, so a caller cannot choose the chroma
// stride separately. In the tests, planes with lumaStride w have chroma rows of w / 2 bytes.
void Yv12ToRgb565(const uint8_t* luma, uint8_t* dst, const uint8_t* cr, const uint8_t* cb, int width, int height,
                  ptrdiff_t dstPitch, ptrdiff_t lumaStride, int flip) {
  ConvertPlanar(GetRowKernels(), Planar::kYv12, Output::kRgb565, luma, dst, cb, cr, width, height, dstPitch, lumaStride,
                flip != 0);
}
// A 64-pixel row with no gap after it takes dstPitch 128, the same as for Yv12ToRgb565, since both
// outputs use two-byte pixels.
void Yv12ToRgb555(const uint8_t* luma, uint8_t* dst, const uint8_t* cr, const uint8_t* cb, int width, int height,
                  ptrdiff_t dstPitch, ptrdiff_t lumaStride, int flip) {
  ConvertPlanar(GetRowKernels(), Planar::kYv12, Output::kRgb555, luma, dst, cb, cr, width, height, dstPitch, lumaStride,
                flip != 0);
}
// Takes the same planes in the same order as Yv12ToRgb32, Cr first; only the Planar value differs.
// Nothing in the buffers tells the two kinds of picture apart, so the caller has to know which one
// it holds.
void Yv12InterlacedToRgb32(const uint8_t* luma, uint8_t* dst, const uint8_t* cr, const uint8_t* cb, int width,
                           int height, ptrdiff_t dstPitch, ptrdiff_t lumaStride, int flip) {
  ConvertPlanar(GetRowKernels(), Planar::kYv12Interlaced, Output::kRgb32, luma, dst, cb, cr, width, height, dstPitch,
                lumaStride, flip != 0);
}
// Flipping and interlacing are separate choices: flip travels as an argument, while interlacing is
// fixed by which function is called.
void Yv12InterlacedToRgb24(const uint8_t* luma, uint8_t* dst, const uint8_t* cr, const uint8_t* cb, int width,
                           int height, ptrdiff_t dstPitch, ptrdiff_t lumaStride, int flip) {
  ConvertPlanar(GetRowKernels(), Planar::kYv12Interlaced, Output::kRgb24, luma, dst, cb, cr, width, height, dstPitch,
                lumaStride, flip != 0);
}
// The Cr and Cb parameters change places in the call just as in the plain YV12 functions, so both
// families can share one set of caller arguments.
void Yv12InterlacedToRgb565(const uint8_t* luma, uint8_t* dst, const uint8_t* cr, const uint8_t* cb, int width,
                            int height, ptrdiff_t dstPitch, ptrdiff_t lumaStride, int flip) {
  ConvertPlanar(GetRowKernels(), Planar::kYv12Interlaced, Output::kRgb565, luma, dst, cb, cr, width, height, dstPitch,
                lumaStride, flip != 0);
}
// The truncation rule holds within a layout: this output is compared with Yv12InterlacedToRgb32,
// not with the result of Yv12ToRgb32.
void Yv12InterlacedToRgb555(const uint8_t* luma, uint8_t* dst, const uint8_t* cr, const uint8_t* cb, int width,
                            int height, ptrdiff_t dstPitch, ptrdiff_t lumaStride, int flip) {
  ConvertPlanar(GetRowKernels(), Planar::kYv12Interlaced, Output::kRgb555, luma, dst, cb, cr, width, height, dstPitch,
                lumaStride, flip != 0);
}
// Here the third pointer is Cb and the fourth Cr, the reverse of the YV12 functions, so they reach
// ConvertPlanar in the order they came. The types are the same either way, so moving a caller from
// Yv12ToRgb32 to this function also means exchanging its chroma arguments, and the compiler will
// not say so.
void Yvu9ToRgb32(const uint8_t* luma, uint8_t* dst, const uint8_t* cb, const uint8_t* cr, int width, int height,
                 ptrdiff_t dstPitch, ptrdiff_t lumaStride, int flip) {
  ConvertPlanar(GetRowKernels(), Planar::kYvu9, Output::kRgb32, luma, dst, cb, cr, width, height, dstPitch, lumaStride,
                flip != 0);
}
// The Cb-first order belongs to the source layout, not to the output, so it is the same in all
// four YVU9 functions.
void Yvu9ToRgb24(const uint8_t* luma, uint8_t* dst, const uint8_t* cb, const uint8_t* cr, int width, int height,
                 ptrdiff_t dstPitch, ptrdiff_t lumaStride, int flip) {
  ConvertPlanar(GetRowKernels(), Planar::kYvu9, Output::kRgb24, luma, dst, cb, cr, width, height, dstPitch, lumaStride,
                flip != 0);
}
// Rows are placed by dstPitch in bytes: 64 pixels need at least 128, and a larger pitch leaves the
// difference as a gap after each row.
void Yvu9ToRgb565(const uint8_t* luma, uint8_t* dst, const uint8_t* cb, const uint8_t* cr, int width, int height,
                  ptrdiff_t dstPitch, ptrdiff_t lumaStride, int flip) {
  ConvertPlanar(GetRowKernels(), Planar::kYvu9, Output::kRgb565, luma, dst, cb, cr, width, height, dstPitch, lumaStride,
                flip != 0);
}
// The chroma order cannot be tested by the 16-bit comparison, because an exchange made alike in
// this function and Yvu9ToRgb32 would still leave their outputs in agreement.
void Yvu9ToRgb555(const uint8_t* luma, uint8_t* dst, const uint8_t* cb, const uint8_t* cr, int width, int height,
                  ptrdiff_t dstPitch, ptrdiff_t lumaStride, int flip) {
  ConvertPlanar(GetRowKernels(), Planar::kYvu9, Output::kRgb555, luma, dst, cb, cr, width, height, dstPitch, lumaStride,
                flip != 0);
}

namespace yuv2rgb::checked {

// Sets the pattern for the checked functions: test the arguments, convert only when the status is
// kOk, and hand the status back. With any other status the kernel is not called. unused3 and
// unused4 are left out of the check because the kernel ignores them, so null there is not an
// error.
Status Yuy2ToRgb32(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                   int height, ptrdiff_t dstPad, ptrdiff_t srcPad) {
  // The layout pair is named here and again in the function called next, and the two must agree;
  // otherwise the arguments would be checked for one format and converted as another.
  const Status s = CheckPacked(Packed::kYuy2, Output::kRgb32, src, dst, width, height, dstPad, srcPad);
  // The leading :: is needed. Inside this namespace the plain name means this same checked
  // function, which would then call itself without end.
  if (s == Status::kOk) ::Yuy2ToRgb32(src, dst, unused3, unused4, width, height, dstPad, srcPad);
  // The status comes from the check alone, since the kernel returns void and has no way to report
  // a failure.
  return s;
}
Status Yuy2ToRgb24(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                   int height, ptrdiff_t dstPad, ptrdiff_t srcPad) {
  const Status s = CheckPacked(Packed::kYuy2, Output::kRgb24, src, dst, width, height, dstPad, srcPad);
  if (s == Status::kOk) ::Yuy2ToRgb24(src, dst, unused3, unused4, width, height, dstPad, srcPad);
  return s;
}
// The output value matters to the check as well as to the kernel, because the length of a
// destination row follows from it.
Status Yuy2ToRgb565(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                    int height, ptrdiff_t dstPad, ptrdiff_t srcPad) {
  const Status s = CheckPacked(Packed::kYuy2, Output::kRgb565, src, dst, width, height, dstPad, srcPad);
  if (s == Status::kOk) ::Yuy2ToRgb565(src, dst, unused3, unused4, width, height, dstPad, srcPad);
  return s;
}
// The arguments are the same as for the checked Yuy2ToRgb565, so after editing one of the pair,
// compare the enum and the called name: a mix-up compiles.
Status Yuy2ToRgb555(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                    int height, ptrdiff_t dstPad, ptrdiff_t srcPad) {
  const Status s = CheckPacked(Packed::kYuy2, Output::kRgb555, src, dst, width, height, dstPad, srcPad);
  if (s == Status::kOk) ::Yuy2ToRgb555(src, dst, unused3, unused4, width, height, dstPad, srcPad);
  return s;
}
// A rejected call stops at the check. The row kernel table is fetched inside ::UyvyToRgb32, so it
// is not touched either.
Status UyvyToRgb32(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                   int height, ptrdiff_t dstPad, ptrdiff_t srcPad) {
  const Status s = CheckPacked(Packed::kUyvy, Output::kRgb32, src, dst, width, height, dstPad, srcPad);
  if (s == Status::kOk) ::UyvyToRgb32(src, dst, unused3, unused4, width, height, dstPad, srcPad);
  return s;
}
Status UyvyToRgb24(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                   int height, ptrdiff_t dstPad, ptrdiff_t srcPad) {
  const Status s = CheckPacked(Packed::kUyvy, Output::kRgb24, src, dst, width, height, dstPad, srcPad);
  if (s == Status::kOk) ::UyvyToRgb24(src, dst, unused3, unused4, width, height, dstPad, srcPad);
  return s;
}
// A caller moved here from ::UyvyToRgb565 keeps its argument list; what it gains is a status to
// test before using the destination.
Status UyvyToRgb565(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                    int height, ptrdiff_t dstPad, ptrdiff_t srcPad) {
  const Status s = CheckPacked(Packed::kUyvy, Output::kRgb565, src, dst, width, height, dstPad, srcPad);
  if (s == Status::kOk) ::UyvyToRgb565(src, dst, unused3, unused4, width, height, dstPad, srcPad);
  return s;
}
Status UyvyToRgb555(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                    int height, ptrdiff_t dstPad, ptrdiff_t srcPad) {
  const Status s = CheckPacked(Packed::kUyvy, Output::kRgb555, src, dst, width, height, dstPad, srcPad);
  if (s == Status::kOk) ::UyvyToRgb555(src, dst, unused3, unused4, width, height, dstPad, srcPad);
  return s;
}
// No status can show that UYVY data was passed by mistake: the layout comes from the function
// called, and any byte is a possible sample in either layout.
Status YvyuToRgb32(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                   int height, ptrdiff_t dstPad, ptrdiff_t srcPad) {
  const Status s = CheckPacked(Packed::kYvyu, Output::kRgb32, src, dst, width, height, dstPad, srcPad);
  if (s == Status::kOk) ::YvyuToRgb32(src, dst, unused3, unused4, width, height, dstPad, srcPad);
  return s;
}
Status YvyuToRgb24(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                   int height, ptrdiff_t dstPad, ptrdiff_t srcPad) {
  const Status s = CheckPacked(Packed::kYvyu, Output::kRgb24, src, dst, width, height, dstPad, srcPad);
  if (s == Status::kOk) ::YvyuToRgb24(src, dst, unused3, unused4, width, height, dstPad, srcPad);
  return s;
}
// The pads go to the check in the same order and unit as to the kernel, bytes with dstPad first,
// so the values checked are the values used.
Status YvyuToRgb565(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                    int height, ptrdiff_t dstPad, ptrdiff_t srcPad) {
  const Status s = CheckPacked(Packed::kYvyu, Output::kRgb565, src, dst, width, height, dstPad, srcPad);
  if (s == Status::kOk) ::YvyuToRgb565(src, dst, unused3, unused4, width, height, dstPad, srcPad);
  return s;
}
Status YvyuToRgb555(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                    int height, ptrdiff_t dstPad, ptrdiff_t srcPad) {
  const Status s = CheckPacked(Packed::kYvyu, Output::kRgb555, src, dst, width, height, dstPad, srcPad);
  if (s == Status::kOk) ::YvyuToRgb555(src, dst, unused3, unused4, width, height, dstPad, srcPad);
  return s;
}
// Arguments pass through unaltered. Nothing is clamped or rounded to make a picture acceptable; a
// status other than kOk means no conversion at all.
Status Y41pToRgb32(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                   int height, ptrdiff_t dstPad, ptrdiff_t srcPad) {
  const Status s = CheckPacked(Packed::kY41p, Output::kRgb32, src, dst, width, height, dstPad, srcPad);
  if (s == Status::kOk) ::Y41pToRgb32(src, dst, unused3, unused4, width, height, dstPad, srcPad);
  return s;
}
Status Y41pToRgb24(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                   int height, ptrdiff_t dstPad, ptrdiff_t srcPad) {
  const Status s = CheckPacked(Packed::kY41p, Output::kRgb24, src, dst, width, height, dstPad, srcPad);
  if (s == Status::kOk) ::Y41pToRgb24(src, dst, unused3, unused4, width, height, dstPad, srcPad);
  return s;
}
// The :: call needs no table lookup of its own here, as the plain function does that; this one
// only decides whether it runs.
Status Y41pToRgb565(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                    int height, ptrdiff_t dstPad, ptrdiff_t srcPad) {
  const Status s = CheckPacked(Packed::kY41p, Output::kRgb565, src, dst, width, height, dstPad, srcPad);
  if (s == Status::kOk) ::Y41pToRgb565(src, dst, unused3, unused4, width, height, dstPad, srcPad);
  return s;
}
Status Y41pToRgb555(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                    int height, ptrdiff_t dstPad, ptrdiff_t srcPad) {
  const Status s = CheckPacked(Packed::kY41p, Output::kRgb555, src, dst, width, height, dstPad, srcPad);
  if (s == Status::kOk) ::Y41pToRgb555(src, dst, unused3, unused4, width, height, dstPad, srcPad);
  return s;
}
// The tests reach this function as kCheckedPackedKernels[4][0], the same indexes that give
// ::Y211ToRgb32 in the plain table.
Status Y211ToRgb32(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                   int height, ptrdiff_t dstPad, ptrdiff_t srcPad) {
  const Status s = CheckPacked(Packed::kY211, Output::kRgb32, src, dst, width, height, dstPad, srcPad);
  if (s == Status::kOk) ::Y211ToRgb32(src, dst, unused3, unused4, width, height, dstPad, srcPad);
  return s;
}
Status Y211ToRgb24(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                   int height, ptrdiff_t dstPad, ptrdiff_t srcPad) {
  const Status s = CheckPacked(Packed::kY211, Output::kRgb24, src, dst, width, height, dstPad, srcPad);
  if (s == Status::kOk) ::Y211ToRgb24(src, dst, unused3, unused4, width, height, dstPad, srcPad);
  return s;
}
// The destination is handed to the check as a byte pointer, like the source, although the pixels
// written are 16-bit words.
Status Y211ToRgb565(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                    int height, ptrdiff_t dstPad, ptrdiff_t srcPad) {
  const Status s = CheckPacked(Packed::kY211, Output::kRgb565, src, dst, width, height, dstPad, srcPad);
  if (s == Status::kOk) ::Y211ToRgb565(src, dst, unused3, unused4, width, height, dstPad, srcPad);
  return s;
}
Status Y211ToRgb555(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                    int height, ptrdiff_t dstPad, ptrdiff_t srcPad) {
  const Status s = CheckPacked(Packed::kY211, Output::kRgb555, src, dst, width, height, dstPad, srcPad);
  if (s == Status::kOk) ::Y211ToRgb555(src, dst, unused3, unused4, width, height, dstPad, srcPad);
  return s;
}
// Source and output are checked as one pair in a single call, so there is one status for the whole
// request and not one for each side.
Status Xyuv32ToRgb32(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                     int height, ptrdiff_t dstPad, ptrdiff_t srcPad) {
  const Status s = CheckPacked(Packed::kXyuv32, Output::kRgb32, src, dst, width, height, dstPad, srcPad);
  if (s == Status::kOk) ::Xyuv32ToRgb32(src, dst, unused3, unused4, width, height, dstPad, srcPad);
  return s;
}
Status Xyuv32ToRgb24(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                     int height, ptrdiff_t dstPad, ptrdiff_t srcPad) {
  const Status s = CheckPacked(Packed::kXyuv32, Output::kRgb24, src, dst, width, height, dstPad, srcPad);
  if (s == Status::kOk) ::Xyuv32ToRgb24(src, dst, unused3, unused4, width, height, dstPad, srcPad);
  return s;
}
// Passing null for unused3 and unused4 is the normal call, as for the plain function; they are
// forwarded only because its signature has places for them.
Status Xyuv32ToRgb565(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                      int height, ptrdiff_t dstPad, ptrdiff_t srcPad) {
  const Status s = CheckPacked(Packed::kXyuv32, Output::kRgb565, src, dst, width, height, dstPad, srcPad);
  if (s == Status::kOk) ::Xyuv32ToRgb565(src, dst, unused3, unused4, width, height, dstPad, srcPad);
  return s;
}
Status Xyuv32ToRgb555(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                      int height, ptrdiff_t dstPad, ptrdiff_t srcPad) {
  const Status s = CheckPacked(Packed::kXyuv32, Output::kRgb555, src, dst, width, height, dstPad, srcPad);
  if (s == Status::kOk) ::Xyuv32ToRgb555(src, dst, unused3, unused4, width, height, dstPad, srcPad);
  return s;
}
// The check runs on every call and its result is not kept, so a caller converting frame after
// frame may change size or buffers between calls.
Status CljrToRgb32(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                   int height, ptrdiff_t dstPad, ptrdiff_t srcPad) {
  const Status s = CheckPacked(Packed::kCljr, Output::kRgb32, src, dst, width, height, dstPad, srcPad);
  if (s == Status::kOk) ::CljrToRgb32(src, dst, unused3, unused4, width, height, dstPad, srcPad);
  return s;
}
Status CljrToRgb24(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                   int height, ptrdiff_t dstPad, ptrdiff_t srcPad) {
  const Status s = CheckPacked(Packed::kCljr, Output::kRgb24, src, dst, width, height, dstPad, srcPad);
  if (s == Status::kOk) ::CljrToRgb24(src, dst, unused3, unused4, width, height, dstPad, srcPad);
  return s;
}
Status CljrToRgb565(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                    int height, ptrdiff_t dstPad, ptrdiff_t srcPad) {
  const Status s = CheckPacked(Packed::kCljr, Output::kRgb565, src, dst, width, height, dstPad, srcPad);
  if (s == Status::kOk) ::CljrToRgb565(src, dst, unused3, unused4, width, height, dstPad, srcPad);
  return s;
}
// The kernel is called directly by name and not through a table, so the checked and plain versions
// stay in step only as long as both name the same layout pair.
Status CljrToRgb555(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                    int height, ptrdiff_t dstPad, ptrdiff_t srcPad) {
  const Status s = CheckPacked(Packed::kCljr, Output::kRgb555, src, dst, width, height, dstPad, srcPad);
  if (s == Status::kOk) ::CljrToRgb555(src, dst, unused3, unused4, width, height, dstPad, srcPad);
  return s;
}
// The check takes Cb before Cr, but the YV12 kernel takes Cr first, so cb, cr in one call and cr,
// cb in the next are both right. Making the two lists look alike would exchange the chroma in one
// of them.
Status Yv12ToRgb32(const uint8_t* luma, uint8_t* dst, const uint8_t* cr, const uint8_t* cb, int width, int height,
                   ptrdiff_t dstPitch, ptrdiff_t lumaStride, int flip) {
  // flip is not given to the check: it takes no part in the status and goes only to the kernel,
  // where any nonzero value counts as set.
  const Status s = CheckPlanar(Planar::kYv12, Output::kRgb32, luma, dst, cb, cr, width, height, dstPitch, lumaStride);
  if (s == Status::kOk) ::Yv12ToRgb32(luma, dst, cr, cb, width, height, dstPitch, lumaStride, flip);
  return s;
}
Status Yv12ToRgb24(const uint8_t* luma, uint8_t* dst, const uint8_t* cr, const uint8_t* cb, int width, int height,
                   ptrdiff_t dstPitch, ptrdiff_t lumaStride, int flip) {
  const Status s = CheckPlanar(Planar::kYv12, Output::kRgb24, luma, dst, cb, cr, width, height, dstPitch, lumaStride);
  if (s == Status::kOk) ::Yv12ToRgb24(luma, dst, cr, cb, width, height, dstPitch, lumaStride, flip);
  return s;
}
// dstPitch is checked as a whole row distance, so a caller coming from the packed functions must
// not pass 0 for touching rows; 64 pixels of this output need 128.
Status Yv12ToRgb565(const uint8_t* luma, uint8_t* dst, const uint8_t* cr, const uint8_t* cb, int width, int height,
                    ptrdiff_t dstPitch, ptrdiff_t lumaStride, int flip) {
  const Status s = CheckPlanar(Planar::kYv12, Output::kRgb565, luma, dst, cb, cr, width, height, dstPitch, lumaStride);
  if (s == Status::kOk) ::Yv12ToRgb565(luma, dst, cr, cb, width, height, dstPitch, lumaStride, flip);
  return s;
}
Status Yv12ToRgb555(const uint8_t* luma, uint8_t* dst, const uint8_t* cr, const uint8_t* cb, int width, int height,
                    ptrdiff_t dstPitch, ptrdiff_t lumaStride, int flip) {
  const Status s = CheckPlanar(Planar::kYv12, Output::kRgb555, luma, dst, cb, cr, width, height, dstPitch, lumaStride);
  if (s == Status::kOk) ::Yv12ToRgb555(luma, dst, cr, cb, width, height, dstPitch, lumaStride, flip);
  return s;
}
// The same argument order as the checked Yv12ToRgb32, Cr first, so a caller can choose between the
// two by picture type without rearranging anything.
Status Yv12InterlacedToRgb32(const uint8_t* luma, uint8_t* dst, const uint8_t* cr, const uint8_t* cb, int width,
                             int height, ptrdiff_t dstPitch, ptrdiff_t lumaStride, int flip) {
  const Status s =
      CheckPlanar(Planar::kYv12Interlaced, Output::kRgb32, luma, dst, cb, cr, width, height, dstPitch, lumaStride);
  // ::Yv12ToRgb32 has the same parameter types and would accept this call too, treating the
  // picture as not interlaced, so the name must match the layout checked above.
  if (s == Status::kOk) ::Yv12InterlacedToRgb32(luma, dst, cr, cb, width, height, dstPitch, lumaStride, flip);
  return s;
}
Status Yv12InterlacedToRgb24(const uint8_t* luma, uint8_t* dst, const uint8_t* cr, const uint8_t* cb, int width,
                             int height, ptrdiff_t dstPitch, ptrdiff_t lumaStride, int flip) {
  const Status s =
      CheckPlanar(Planar::kYv12Interlaced, Output::kRgb24, luma, dst, cb, cr, width, height, dstPitch, lumaStride);
  if (s == Status::kOk) ::Yv12InterlacedToRgb24(luma, dst, cr, cb, width, height, dstPitch, lumaStride, flip);
  return s;
}
Status Yv12InterlacedToRgb565(const uint8_t* luma, uint8_t* dst, const uint8_t* cr, const uint8_t* cb, int width,
                              int height, ptrdiff_t dstPitch, ptrdiff_t lumaStride, int flip) {
  const Status s =
      CheckPlanar(Planar::kYv12Interlaced, Output::kRgb565, luma, dst, cb, cr, width, height, dstPitch, lumaStride);
  if (s == Status::kOk) ::Yv12InterlacedToRgb565(luma, dst, cr, cb, width, height, dstPitch, lumaStride, flip);
  return s;
}
// flip reaches the kernel as the int it came in as; turning it into true or false is left to
// ::Yv12InterlacedToRgb555.
Status Yv12InterlacedToRgb555(const uint8_t* luma, uint8_t* dst, const uint8_t* cr, const uint8_t* cb, int width,
                              int height, ptrdiff_t dstPitch, ptrdiff_t lumaStride, int flip) {
  const Status s =
      CheckPlanar(Planar::kYv12Interlaced, Output::kRgb555, luma, dst, cb, cr, width, height, dstPitch, lumaStride);
  if (s == Status::kOk) ::Yv12InterlacedToRgb555(luma, dst, cr, cb, width, height, dstPitch, lumaStride, flip);
  return s;
}
// Parameters, check and kernel call all keep Cb before Cr here. A body copied from the YV12
// functions would bring in their exchange, which is wrong for this layout.
Status Yvu9ToRgb32(const uint8_t* luma, uint8_t* dst, const uint8_t* cb, const uint8_t* cr, int width, int height,
                   ptrdiff_t dstPitch, ptrdiff_t lumaStride, int flip) {
  const Status s = CheckPlanar(Planar::kYvu9, Output::kRgb32, luma, dst, cb, cr, width, height, dstPitch, lumaStride);
  if (s == Status::kOk) ::Yvu9ToRgb32(luma, dst, cb, cr, width, height, dstPitch, lumaStride, flip);
  return s;
}
Status Yvu9ToRgb24(const uint8_t* luma, uint8_t* dst, const uint8_t* cb, const uint8_t* cr, int width, int height,
                   ptrdiff_t dstPitch, ptrdiff_t lumaStride, int flip) {
  const Status s = CheckPlanar(Planar::kYvu9, Output::kRgb24, luma, dst, cb, cr, width, height, dstPitch, lumaStride);
  if (s == Status::kOk) ::Yvu9ToRgb24(luma, dst, cb, cr, width, height, dstPitch, lumaStride, flip);
  return s;
}
// Both chroma pointers are passed to the check, unlike the spare pointers of the packed functions,
// because this kernel does use them.
Status Yvu9ToRgb565(const uint8_t* luma, uint8_t* dst, const uint8_t* cb, const uint8_t* cr, int width, int height,
                    ptrdiff_t dstPitch, ptrdiff_t lumaStride, int flip) {
  const Status s = CheckPlanar(Planar::kYvu9, Output::kRgb565, luma, dst, cb, cr, width, height, dstPitch, lumaStride);
  if (s == Status::kOk) ::Yvu9ToRgb565(luma, dst, cb, cr, width, height, dstPitch, lumaStride, flip);
  return s;
}
// An output added to Output needs a function like this for each layout, in both the global and the
// checked set, and one more column in the four test tables.
Status Yvu9ToRgb555(const uint8_t* luma, uint8_t* dst, const uint8_t* cb, const uint8_t* cr, int width, int height,
                    ptrdiff_t dstPitch, ptrdiff_t lumaStride, int flip) {
  const Status s = CheckPlanar(Planar::kYvu9, Output::kRgb555, luma, dst, cb, cr, width, height, dstPitch, lumaStride);
  if (s == Status::kOk) ::Yvu9ToRgb555(luma, dst, cb, cr, width, height, dstPitch, lumaStride, flip);
  return s;
}

}  // namespace yuv2rgb::checked
