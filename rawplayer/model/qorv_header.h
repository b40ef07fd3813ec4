#pragma once
// The text header of the player's own picture files:
// "Qorv <version> <width> <height> <type> <rate>" followed by one separator
// byte, then the frames.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "rawplayer/model/picture_format.h"

// Longest header token read; a longer one makes the header invalid.
constexpr size_t kMaxHeaderToken = 16;

// True when the four bytes spell Q, o, r, v in any mix of case.
bool IsQorvMagic(const uint8_t bytes[4]);

struct QorvHeader {
  PictureGeometry geometry;
  int64_t frameOffset = 0;  // bytes before the first frame
};

struct QorvHeaderResult {
  std::optional<QorvHeader> header;
  std::string error;  // why the header was refused
};

// Parses the header after the magic; file is positioned just past the magic.
QorvHeaderResult ReadQorvHeader(std::FILE* file);
