#pragma once
// The bitmap writer: a picture of 32-bit pixels (bytes B, G, R, x) saved as
// an uncompressed bottom-up BMP file with a 54-byte header, every fourth
// byte 255 (opaque) whatever the picture holds there. Qt-free.
//
// The file is written under a temporary name beside the target and renamed
// onto it only when every byte is written, so a failure never leaves a file
// (and never truncates an existing one).

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/com/hresult.h"

// Bytes before the first pixel: the 14-byte file header and the 40-byte
// information header.
constexpr int kBitmapHeaderBytes = 54;

// `bits` holds `height` rows of `width` pixels, `pitch` bytes apart, top
// row first. Returns S_OK, E_POINTER or E_INVALIDARG for a bad picture, or
// E_FAIL when the file cannot be written.
HRESULT WriteBitmapFile(const std::string& path, const uint8_t* bits, ptrdiff_t pitch, int width, int height);
