#pragma once
// The shape side of a frame store: the shape, chroma-shape and alpha planes
// of layers with binary or grey-scale shape, and the VOP window, which in
// such layers is the VOP's bounding rectangle somewhere inside the picture.

#include <cstdint>

#include "mpeg4dec/engine/shape/bab_decoder.h"
#include "mpeg4dec/engine/store/core_stores.h"
#include "mpeg4dec/engine/store/frame_store.h"

namespace mpeg4dec {

// Adds the planes a plane mode needs to an allocated store: binary shape a
// luma-sized shape plane and a chroma-sized chroma-shape plane, grey-scale
// shape those and a luma-sized alpha plane, every sample 0. Rectangular
// frees them. False, with the store back to rectangular, when memory fails.
bool AllocateShapePlanes(FrameStore& store, PlaneMode mode, AllocationGate gate);

// The same for every decode store of the core (a layer's plane mode holds
// for all its pictures); false, with every store rectangular, when memory
// fails or the stores are not allocated.
bool AllocateShapePlanes(CoreStores& stores, PlaneMode mode);

// Makes the VOP rectangle (left, top, width x height luma samples, left and
// top even) the store's window, widened to whole macroblocks, with the
// chroma window halved. False, leaving the window as it was, when the
// widened window is empty or does not lie inside the picture: its planes
// have margins for padding only.
bool SetShapeWindow(FrameStore& store, int32_t left, int32_t top, int32_t width, int32_t height);

// The window of a rectangular picture: the whole picture.
void ResetWindow(FrameStore& store);

// Macroblocks across and down the store's window.
inline int32_t WindowMbCols(const FrameStore& store) { return store.window.Width() / 16; }
inline int32_t WindowMbRows(const FrameStore& store) { return store.window.Height() / 16; }

// The window of the shape plane as the BAB decoder reads and writes it; an
// empty view when the store has no shape plane.
ShapePlaneView ShapeWindowView(const FrameStore& store);

// Sets the whole shape and chroma-shape planes transparent.
void ClearShapePlanes(FrameStore& store);

}  // namespace mpeg4dec
