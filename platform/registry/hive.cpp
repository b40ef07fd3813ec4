/*
 * Keeps one hive as a sorted map from folded path to key and converts it to and from line-based
 * text. Parse builds the map through the same Create, FindValue and ForgetUnread that callers use,
 * and Serialise writes it back in a form Parse reads again. Lookups normalise and fold first,
 * while each key keeps its own spelling for output. Pointers they return point into the hive and
 * die with the entry.
 */
#include "platform/registry/hive.h"

#include <cstdio>

namespace registry {

namespace {

constexpr std::string_view kMagic = "Veloran registry 1";

// These must equal REG_SZ and REG_DWORD in registry.h, which is not included here; other types are
// stored as hex.
enum : uint32_t { kSz = 1, kDword = 4 };

// Control bytes become escapes, so a line feed in a name is written \x0A and cannot end the line
// early. Bytes from 0x80 up pass unchanged, which keeps UTF-8 text readable.
std::string Quote(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '\\' || c == '"') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      char buf[5];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + '"';
}

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a quoted string at text[pos]; advances pos past the closing quote.
bool Unquote(std::string_view text, size_t& pos, std::string& out) {
  if (pos >= text.size() || text[pos] != '"') return false;
  out.clear();
  for (size_t i = pos + 1; i < text.size(); ++i) {
    char c = text[i];
    if (c == '"') {
      pos = i + 1;
      return true;
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i >= text.size()) return false;
    if (text[i] == 'x') {
      // Both digits must lie inside the text: \x41 gives A, while \x4 at the end is refused.
      if (i + 2 >= text.size()) return false;
      int hi = Hex(text[i + 1]), lo = Hex(text[i + 2]);
      if (hi < 0 || lo < 0) return false;
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += text[i];
    }
  }
  return false;
}

// True only when the single NUL is the last byte. Empty or unterminated data would gain a NUL when
// read back from the sz form, so ValueText writes it as hex.
bool IsPlainString(const std::vector<uint8_t>& data) {
  if (data.empty() || data.back() != 0) return false;
  for (size_t i = 0; i + 1 < data.size(); ++i)
    if (data[i] == 0) return false;
  return true;
}

std::string ValueText(const Value& v) {
  if (v.type == kSz && IsPlainString(v.data))
    return "sz:" + Quote(std::string_view(reinterpret_cast<const char*>(v.data.data()), v.data.size() - 1));
  if (v.type == kDword && v.data.size() == 4) {
    // Little-endian: bytes 03 00 00 00 print as dword:00000003. The top byte is widened to
    // unsigned before the shift, since as an int it could reach the sign bit.
    uint32_t x = v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) | (uint32_t(v.data[3]) << 24);
    char buf[16];
    std::snprintf(buf, sizeof buf, "dword:%08X", x);
    return buf;
  }
  std::string out = "hex(" + std::to_string(v.type) + "):";
  for (size_t i = 0; i < v.data.size(); ++i) {
    char buf[4];
    std::snprintf(buf, sizeof buf, i ? ",%02X" : "%02X", v.data[i]);
    out += buf;
  }
  return out;
}

// Accepts the whole text or refuses it, but may leave v partly filled on failure; Parse then drops
// v and keeps the line.
bool ParseValue(std::string_view text, Value& v) {
  if (text.starts_with("sz:")) {
    size_t pos = 3;
    std::string s;
    if (!Unquote(text, pos, s) || pos != text.size()) return false;
    v.type = kSz;
    v.data.assign(s.begin(), s.end());
    v.data.push_back(0);
    return true;
  }
  if (text.starts_with("dword:")) {
    std::string_view digits = text.substr(6);
    if (digits.size() != 8) return false;
    uint32_t x = 0;
    for (char c : digits) {
      int h = Hex(c);
      if (h < 0) return false;
      x = x * 16 + h;
    }
    v.type = kDword;
    v.data = {uint8_t(x), uint8_t(x >> 8), uint8_t(x >> 16), uint8_t(x >> 24)};
    return true;
  }
  if (text.starts_with("hex(")) {
    size_t close = text.find("):");
    // The type starts at offset 4, so close == 4 means no digits, and close up to 14 allows ten,
    // enough for 4294967295 and far from overflowing the 64-bit sum.
    if (close == std::string_view::npos || close == 4 || close > 14) return false;
    uint64_t type = 0;
    for (char c : text.substr(4, close - 4)) {
      if (c < '0' || c > '9') return false;
      type = type * 10 + (c - '0');
    }
    if (type > 0xFFFFFFFFu) return false;
    std::string_view bytes = text.substr(close + 2);
    v.type = static_cast<uint32_t>(type);
    v.data.clear();
    // Each byte takes two digits and a comma, the last needing no comma: 01,02 is read at offsets
    // 0 and 3. No digits at all give an empty value.
    for (size_t i = 0; i < bytes.size(); i += 3) {
      if (i + 2 > bytes.size()) return false;
      int hi = Hex(bytes[i]), lo = Hex(bytes[i + 1]);
      if (hi < 0 || lo < 0) return false;
      if (i + 2 < bytes.size() && bytes[i + 2] != ',') return false;
      v.data.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    return true;
  }
  return false;
}

}  // namespace

// Folds A to Z only, whatever the locale, and never changes the length; Subkeys counts on that.
std::string FoldCase(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string Hive::NormalisePath(std::string_view path) {
  std::string out;
  for (char c : path) {
    if (c == '\\' || c == '/') {
      if (!out.empty() && out.back() != '\\') out += '\\';
    } else {
      out += c;
    }
  }
  if (!out.empty() && out.back() == '\\') out.pop_back();
  return out;
}

Key* Hive::Find(std::string_view path) {
  auto it = keys_.find(FoldCase(NormalisePath(path)));
  return it == keys_.end() ? nullptr : &it->second;
}

// Walks the prefixes, so A\B\C visits A, A\B and A\B\C, and no key lacks a parent. Callers turn
// away an empty path first, because it would be stored as a key with no name.
Key* Hive::Create(std::string_view path, bool* created) {
  std::string norm = NormalisePath(path);
  if (created) *created = false;
  // The root of the hive always exists and holds no values of its own here.
  Key* result = nullptr;
  size_t pos = 0;
  while (true) {
    size_t next = norm.find('\\', pos);
    std::string prefix = norm.substr(0, next);
    auto [it, inserted] = keys_.try_emplace(FoldCase(prefix));
    if (inserted) {
      it->second.path = prefix;
      if (created) *created = true;
    }
    result = &it->second;
    if (next == std::string::npos) break;
    pos = next + 1;
  }
  return result;
}

void Hive::EraseTree(std::string_view path) {
  std::string folded = FoldCase(NormalisePath(path));
  // The trailing separator spares a\bc when a\b is erased. The whole map is scanned because a
  // sibling such as a\b! sorts between a\b and a\b\c.
  std::string below = folded + '\\';
  for (auto it = keys_.begin(); it != keys_.end();) {
    if (it->first == folded || it->first.starts_with(below)) it = keys_.erase(it);
    else ++it;
  }
}

std::vector<std::string> Hive::Subkeys(std::string_view path) const {
  std::string folded = FoldCase(NormalisePath(path));
  std::string below = folded.empty() ? std::string() : folded + '\\';
  std::vector<std::string> out;
  for (auto it = keys_.lower_bound(below); it != keys_.end() && it->first.starts_with(below); ++it) {
    std::string_view rest = std::string_view(it->first).substr(below.size());
    if (rest.empty() || rest.find('\\') != std::string_view::npos) continue;
    // rest is folded, so the same number of characters is cut from the end of the stored path: for
    // software\veloran, the last 7 of Software\Veloran.
    out.push_back(it->second.path.substr(it->second.path.size() - rest.size()));
  }
  return out;
}

bool Hive::ForgetUnread(Key& key, std::string_view name) {
  const std::string folded = FoldCase(name);
  const auto before = key.unread.size();
  std::erase_if(key.unread, [&](const std::string& line) {
    size_t pos = 0;
    std::string lineName;
    return Unquote(line, pos, lineName) && pos < line.size() && line[pos] == '=' && FoldCase(lineName) == folded;
  });
  return key.unread.size() != before;
}

bool Hive::HasSubkeys(std::string_view path) const { return !Subkeys(path).empty(); }

Value* Hive::FindValue(Key& key, std::string_view name) {
  std::string folded = FoldCase(name);
  for (Value& v : key.values)
    if (FoldCase(v.name) == folded) return &v;
  return nullptr;
}

std::string Hive::Serialise() const {
  std::string out(kMagic);
  out += '\n';
  for (const std::string& line : unreadHead_) out += line + '\n';
  for (const auto& [folded, key] : keys_) {
    out += '[' + Quote(key.path) + "]\n";
    for (const Value& v : key.values) out += Quote(v.name) + '=' + ValueText(v) + '\n';
    for (const std::string& line : key.unread) out += line + '\n';
  }
  return out;
}

Hive Hive::Parse(std::string_view text) {
  Hive hive;
  Key* current = nullptr;
  size_t lineStart = 0;
  bool first = true;
  while (lineStart < text.size()) {
    size_t end = text.find('\n', lineStart);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(lineStart, end - lineStart);
    lineStart = end + 1;
    // Any run of CRs before the LF belongs to the line end: a file that passed
    // through a CR LF conversion twice must read as it will be written back.
    while (line.ends_with('\r')) line.remove_suffix(1);
    // Only the first line may be the header. Any other first line is treated as data, so a file
    // without the header still loads.
    if (first) {
      first = false;
      if (line == kMagic) continue;
    }
    if (line.empty()) continue;
    if (line.front() == '[') {
      size_t pos = 1;
      std::string path;
      // Cleared first, so lines under an unreadable key line go to unreadHead_ and not to the key
      // before it.
      current = nullptr;
      if (Unquote(line, pos, path) && pos + 1 == line.size() && line.back() == ']' &&
          !NormalisePath(path).empty())
        current = hive.Create(path, nullptr);
      else
        hive.unreadHead_.emplace_back(line);
      continue;
    }
    size_t pos = 0;
    Value v;
    if (!current || !Unquote(line, pos, v.name) || pos >= line.size() || line[pos] != '=' ||
        !ParseValue(line.substr(pos + 1), v)) {
      (current ? current->unread : hive.unreadHead_).emplace_back(line);
      continue;
    }
    // The last readable line for a name wins: it removes earlier unread ones and takes over the
    // place of an earlier value.
    ForgetUnread(*current, v.name);
    if (Value* existing = FindValue(*current, v.name)) *existing = std::move(v);
    else current->values.push_back(std::move(v));
  }
  return hive;
}

}  // namespace registry
