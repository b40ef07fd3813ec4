/*
 * Turns a GraphImage into lines of text and such text back into a GraphImage. Writing goes
 * straight through the filters and then the connections, quoting texts and writing byte arrays as
 * hex. Reading cuts the text into lines, SplitWords cuts a line into words, and ParseLine adds
 * what they say to an image built aside. The order of lines matters, because ParseLine checks a
 * line against what that image already holds. Nothing is kept between calls.
 */
#include "platform/dshow/graph/graph_image.h"

#include <charconv>

#include "platform/dshow/errors.h"

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// The result fits on one line whatever the text holds, since line breaks and other control bytes
// are escaped: byte 0x01 comes out as \x01.
std::string Quote(std::string_view text) {
  std::string out = "\"";
  for (char ch : text) {
    // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and pass for a control
    // character below. Unsigned, it reaches the output unchanged.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\x";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          out += ch;
        }
    }
  }
  return out + "\"";
}

// No bytes are written as "-", so the word is still there and a connect line keeps the nine words
// ParseLine counts.
std::string Hex(const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return "-";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

// Takes small letters as well, though Hex writes capitals. The -1 must be tested before the digits
// are combined.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Splits one line into words; a quoted word loses its quotes and escapes.
// False for an unterminated quote or a bad escape.
bool SplitWords(std::string_view line, std::vector<std::string>* words) {
  size_t i = 0;
  while (i < line.size()) {
    // Runs of spaces yield no words, so an empty word can only come from a pair of quotes.
    if (line[i] == ' ') {
      ++i;
      continue;
    }
    std::string word;
    // An unquoted word runs to the next space. A quote or backslash inside it is an ordinary
    // character.
    if (line[i] != '"') {
      while (i < line.size() && line[i] != ' ') word += line[i++];
      words->push_back(std::move(word));
      continue;
    }
    ++i;
    bool closed = false;
    while (i < line.size()) {
      char c = line[i++];
      if (c == '"') {
        closed = true;
        break;
      }
      if (c != '\\') {
        word += c;
        continue;
      }
      // A backslash as the last character has nothing to escape.
      if (i >= line.size()) return false;
      c = line[i++];
      switch (c) {
        case '"': case '\\': word += c; break;
        case 'n': word += '\n'; break;
        case 'r': word += '\r'; break;
        case 't': word += '\t'; break;
        case 'x': {
          // Both digits must lie inside the line: with 10 characters, i = 8 passes and reads 8 and
          // 9, while i = 9 is refused.
          if (i + 2 > line.size()) return false;
          const int hi = HexValue(line[i]), lo = HexValue(line[i + 1]);
          if (hi < 0 || lo < 0) return false;
          word += char(hi * 16 + lo);
          i += 2;
          break;
        }
        default: return false;
      }
    }
    // A quoted word ends at a space or the end of the line.
    if (!closed || (i < line.size() && line[i] != ' ')) return false;
    // An empty quoted word is pushed too, so a filter with an empty name still has its four words.
    words->push_back(std::move(word));
  }
  return true;
}

// May leave some bytes behind when it fails, so callers parse into a local object that they drop
// on false.
bool ParseHex(std::string_view text, std::vector<uint8_t>* bytes) {
  bytes->clear();
  if (text == "-") return true;
  if (text.size() % 2 != 0) return false;
  bytes->reserve(text.size() / 2);
  for (size_t i = 0; i < text.size(); i += 2) {
    const int hi = HexValue(text[i]), lo = HexValue(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    // Two digits make one byte: "0A1B" gives 10 and 27.
    bytes->push_back(uint8_t(hi * 16 + lo));
  }
  return true;
}

// A filter number as written (1-based) into an index below `count`.
bool ParseFilterNumber(std::string_view text, size_t count, size_t* index) {
  size_t n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // The whole word must be digits, so "3x" fails on `end`. Zero is refused before the subtraction,
  // which would wrap round, and with a count of 0 no number passes.
  if (ec != std::errc() || end != text.data() + text.size() || n < 1 || n > count) return false;
  *index = n - 1;
  return true;
}

bool ParseGuidWord(std::string_view text, GUID* guid) {
  std::optional<GUID> parsed = ParseGuid(text);
  if (!parsed) return false;
  *guid = *parsed;
  return true;
}

// One line into the image; false when it is not a line of an image.
bool ParseLine(const std::vector<std::string>& w, GraphImage* image) {
  // A blank line, or one of spaces only, adds nothing and is accepted.
  if (w.empty()) return true;
  const std::string& kind = w[0];
  if (kind == "filter" && w.size() == 4) {
    if (image->filters.size() == kMaxGraphImageFilters) return false;
    // With two filters held, the count passed is 3. Number 3 gives index 2, which equals the size
    // and passes; number 2 gives index 1 and is refused.
    size_t index = 0;
    // Numbered in order: the next number, and only that one.
    if (!ParseFilterNumber(w[1], image->filters.size() + 1, &index) || index != image->filters.size()) return false;
    GraphImageFilter filter;
    if (!ParseGuidWord(w[2], &filter.clsid)) return false;
    filter.name = w[3];
    image->filters.push_back(std::move(filter));
    return true;
  }
  if ((kind == "source" || kind == "params") && w.size() == 2) {
    // After a filter and before any connection, once each.
    if (image->filters.empty() || !image->connections.empty()) return false;
    // These lines carry no filter number and belong to the filter listed last.
    GraphImageFilter& filter = image->filters.back();
    if (kind == "source") {
      if (filter.source) return false;
      filter.source = w[1];
      return true;
    }
    if (filter.params) return false;
    // Decoded aside, so params is set only from a word that is hex throughout.
    std::vector<uint8_t> bytes;
    if (!ParseHex(w[1], &bytes)) return false;
    filter.params = std::move(bytes);
    return true;
  }
  if (kind == "connect" && w.size() == 9) {
    // A pin connects once: no more connections than filters could have.
    if (image->connections.size() == kMaxGraphImageFilters * kMaxGraphImageFilters) return false;
    GraphImageConnection c;
    // Only filters already listed can be named, so the stored indices are valid for
    // image->filters.
    const size_t count = image->filters.size();
    if (!ParseFilterNumber(w[1], count, &c.from) || !ParseFilterNumber(w[3], count, &c.to)) return false;
    c.fromPin = w[2];
    c.toPin = w[4];
    if (!ParseGuidWord(w[5], &c.major) || !ParseGuidWord(w[6], &c.subtype) || !ParseGuidWord(w[7], &c.formatType))
      return false;
    if (!ParseHex(w[8], &c.format)) return false;
    image->connections.push_back(std::move(c));
    return true;
  }
  // Unknown words end here, and so do known ones with the wrong number of words.
  return false;
}

}  // namespace

std::string FormatGraphImage(const GraphImage& image) {
  std::string text(kGraphImageFirstLine);
  text += "\n";
  for (size_t i = 0; i < image.filters.size(); ++i) {
    const GraphImageFilter& f = image.filters[i];
    text += "filter " + std::to_string(i + 1) + " " + GuidToString(f.clsid) + " " + Quote(f.name) + "\n";
    // Both optional lines must come before the first connect line, or ParseLine refuses them. A
    // value that is present but empty is still written, as "" or -, and so reads back as present.
    if (f.source) text += "source " + Quote(*f.source) + "\n";
    if (f.params) text += "params " + Hex(*f.params) + "\n";
  }
  for (const GraphImageConnection& c : image.connections) {
    // Indices count from 0 in memory and from 1 in the text: from = 0 is written as 1, and
    // ParseFilterNumber takes the 1 off again.
    text += "connect " + std::to_string(c.from + 1) + " " + Quote(c.fromPin) + " " + std::to_string(c.to + 1) + " " +
            Quote(c.toPin) + " " + GuidToString(c.major) + " " + GuidToString(c.subtype) + " " +
            GuidToString(c.formatType) + " " + Hex(c.format) + "\n";
  }
  return text + "end\n";
}

HRESULT ParseGraphImage(std::string_view text, GraphImage* image) {
  if (text.size() > kMaxGraphImageBytes) return VFW_E_INVALID_FILE_FORMAT;
  // Filled apart from the caller's image, which stays as it was on every failure.
  GraphImage parsed;
  bool first = true, ended = false;
  size_t at = 0;
  while (at < text.size()) {
    size_t eol = text.find('\n', at);
    // A last line without its newline is a cut file.
    if (eol == std::string_view::npos) return VFW_E_INVALID_FILE_FORMAT;
    std::string_view line = text.substr(at, eol - at);
    at = eol + 1;
    // Lines ending in CR LF are accepted too; only one CR is dropped.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (first) {
      if (line != kGraphImageFirstLine) return VFW_E_INVALID_FILE_FORMAT;
      first = false;
      continue;
    }
    if (ended) {
      // After "end" only empty lines may follow, and even a single space is refused.
      if (!line.empty()) return VFW_E_INVALID_FILE_FORMAT;
      continue;
    }
    // Compared as a whole line: "end" with a trailing space goes on to ParseLine, which refuses
    // it.
    if (line == "end") {
      ended = true;
      continue;
    }
    std::vector<std::string> words;
    if (!SplitWords(line, &words) || !ParseLine(words, &parsed)) return VFW_E_INVALID_FILE_FORMAT;
  }
  // Empty text also fails here, as the loop never ran.
  if (!ended) return VFW_E_INVALID_FILE_FORMAT;
  *image = std::move(parsed);
  return S_OK;
}
