/*
 * Recognises the magic and parses the five text tokens after it into a geometry and the offset of
 * the first frame. ReadToken cuts the tokens from the stream in order, ParseInt and
 * FormatFromTypeToken convert them, and the first failure ends the parse with a message. Sizes and
 * rate are not range-checked here.
 */
#include "rawplayer/model/qorv_header.h"

#include <cctype>
#include <charconv>

namespace {

bool MatchesLetter(uint8_t byte, char lower) { return std::tolower(byte) == lower; }

// Reads one whitespace-separated token of at most kMaxHeaderToken
// characters. Returns false at the end of the file or for a longer token.
bool ReadToken(std::FILE* file, std::string* token) {
  token->clear();
  int c = std::fgetc(file);
  while (c != EOF && std::isspace(c)) c = std::fgetc(file);
  while (c != EOF && !std::isspace(c)) {
    // Tested before the append, so 16 characters pass and a 17th fails.
    if (token->size() == kMaxHeaderToken) return false;
    token->push_back(static_cast<char>(c));
    c = std::fgetc(file);
  }
  // Leave the separator after the token unread: the frames start one byte after the token.
  if (c != EOF) std::ungetc(c, file);
  return !token->empty();
}

// Takes the whole token or fails: "176x" stops before the end, and a number too large for int sets
// ec. A minus sign is accepted.
bool ParseInt(const std::string& token, int* value) {
  const char* end = token.data() + token.size();
  auto [ptr, ec] = std::from_chars(token.data(), end, *value);
  return ec == std::errc() && ptr == end;
}

QorvHeaderResult Refuse(std::string why) { return {std::nullopt, std::move(why)}; }

}  // namespace

bool IsQorvMagic(const uint8_t bytes[4]) {
  return MatchesLetter(bytes[0], 'q') && MatchesLetter(bytes[1], 'o') && MatchesLetter(bytes[2], 'r') &&
         MatchesLetter(bytes[3], 'v');
}

QorvHeaderResult ReadQorvHeader(std::FILE* file) {
  std::string version, width, height, type, rate;
  if (!ReadToken(file, &version)) return Refuse("Damaged file header");
  if (version != "0" && version != "1") return Refuse("Unknown file header version \"" + version + "\"");
  if (!ReadToken(file, &width) || !ReadToken(file, &height) || !ReadToken(file, &type) ||
      !ReadToken(file, &rate))
    return Refuse("Damaged file header");
  QorvHeader h;
  if (!ParseInt(width, &h.geometry.width) || !ParseInt(height, &h.geometry.height) ||
      !ParseInt(rate, &h.geometry.rate))
    return Refuse("Damaged file header");
  h.geometry.format = FormatFromTypeToken(type);
  if (h.geometry.format == kNoPicture) return Refuse("Unknown picture type \"" + type + "\"");
  // The position is that of the separator: for "Qorv 0 176 144 420 30" it is 21, so the frames
  // start at 22.
  h.frameOffset = static_cast<int64_t>(std::ftell(file)) + 1;
  return {h, {}};
}
