#pragma once
// The row-loop drivers of the colour converter: each walks one picture row
// by row and hands every destination row to the row kernel it was given.
// The drivers never touch pixels themselves, except the planar copies.
// A bottom-up job (negative dstStride) needs nothing special: every
// destination row is reached through dstStride alone.

#include "mpeg4dec/colorconv/color_convert_job.h"
#include "mpeg4dec/colorconv/kernels/row_kernels.h"

// The kernels a driver instance calls, chosen by output type and level.
struct DriverKernels {
  YuvRowKernel yuvRow = nullptr;              // packed and RGB drivers
  PlaneRowAvg2Kernel planeRowAvg2 = nullptr;  // planar 4:2:2 drivers and the planar vertical filter
  YuvRowAvg2Kernel yuvRowAvg2 = nullptr;      // packed and RGB vertical filter
  YuvRowInterp4Kernel yuvRowInterp4 = nullptr;  // packed and RGB field interpolation
  YuvRowChroma6Kernel yuvRowChroma6 = nullptr;  // packed and RGB chroma interpolation
  PlaneRowInterp4Kernel planeRowInterp4 = nullptr;  // planar field interpolation
  friend bool operator==(const DriverKernels&, const DriverKernels&) = default;
};

using RowDriver = void (*)(const ColorConvertJob&, const DriverKernels&);

// Packed and RGB outputs. Rows are (luma row, chroma row) to destination row.
// 4:2:0: rows (2p, p) and (2p + 1, p); an odd last row is not written.
void Rows420Progressive(const ColorConvertJob& job, const DriverKernels& k);
// 4:2:0 with field-sited chroma: chroma row 2g serves luma rows 4g and
// 4g + 2, chroma row 2g + 1 rows 4g + 1 and 4g + 3.
void Rows420Interlaced(const ColorConvertJob& job, const DriverKernels& k);
// As Rows420Interlaced, each source row written to the other row of its pair.
void Rows420SwapFields(const ColorConvertJob& job, const DriverKernels& k);
// 4:2:2: row (y, y) to y, every row.
void Rows422Progressive(const ColorConvertJob& job, const DriverKernels& k);
// 4:2:2: rows (2p, 2p) to 2p + 1 and (2p + 1, 2p + 1) to 2p.
void Rows422SwapFields(const ColorConvertJob& job, const DriverKernels& k);

// Planar outputs: luma to dst, srcU to dstU and srcV to dstV, chroma rows
// of width / 2 bytes.
void Planes420Copy(const ColorConvertJob& job, const DriverKernels& k);
void Planes420SwapFields(const ColorConvertJob& job, const DriverKernels& k);
// 4:2:2 sources halved vertically: output chroma row k averages source rows
// 2k and 2k + 1, or, within each field, rows 4j, 4j + 2 and 4j + 1, 4j + 3.
void Planes422To420(const ColorConvertJob& job, const DriverKernels& k);
void Planes422To420Interlaced(const ColorConvertJob& job, const DriverKernels& k);

// Deinterlacing. In a 4:2:0 source these drivers take the chroma as
// field-sited: luma row y has chroma row 2 (y div 4) + (y mod 2).
//
// Vertical filter: row 0 as it is, every other row r the average of source
// rows r − 1 and r. The 4:2:0 walk covers whole groups of four rows (the
// rest stays unwritten) and needs one group: a shorter picture is converted
// progressively. The 4:2:2 and planar walks cover every row.
void Rows420VerticalFilter(const ColorConvertJob& job, const DriverKernels& k);
void Rows422VerticalFilter(const ColorConvertJob& job, const DriverKernels& k);
void Planes420VerticalFilter(const ColorConvertJob& job, const DriverKernels& k);
// Field interpolation: the rows of field job.keptField (and row 0 when the
// bottom field is kept) are taken as they are, every other row is filtered
// (−1, 5, 5, −1) / 8 from the four nearest kept rows, none taken from below
// the last kept row. 4:2:0 packed output covers whole groups of four rows,
// 4:2:2 and planar luma whole pairs, planar chroma whole pairs of its own
// rows. Pictures of fewer than eight rows are converted progressively.
void Rows420FieldInterpolation(const ColorConvertJob& job, const DriverKernels& k);
void Rows422FieldInterpolation(const ColorConvertJob& job, const DriverKernels& k);
void Planes420FieldInterpolation(const ColorConvertJob& job, const DriverKernels& k);

// Six-tap chroma interpolation, every output row its own chroma row. Frame
// sited: whole row pairs, taps clamped to the chroma plane. Field sited:
// whole groups of four rows, each tap clamped to the rows of its own field
// (a picture of fewer than four rows is converted progressively).
void Rows420ChromaUpsample(const ColorConvertJob& job, const DriverKernels& k);
void Rows420ChromaUpsampleInterlaced(const ColorConvertJob& job, const DriverKernels& k);
