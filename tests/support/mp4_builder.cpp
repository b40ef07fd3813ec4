/*
 * Assembles boxes from byte strings and patches whole files held in memory, returning a changed
 * copy and leaving the input as it was. The integer writers and Cat feed Box and FullBox; the
 * patchers walk a file with Children, which reads one header at a time through BoxAt. A patch that
 * changes a length has two parts: splicing the bytes and correcting the size field of the boxes
 * around the splice. Those headers lie before the splice, so offsets found in the old bytes still
 * address them in the new ones.
 */
#include "tests/support/mp4_builder.h"

#include <algorithm>
#include <stdexcept>

namespace test_support {

namespace {

// A field that runs past the end of b throws std::out_of_range through at().
uint64_t GetBE(const Bytes& b, uint64_t at, int n) {
  uint64_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | b.at(at + i);
  return v;
}

// Fills the field from its last byte backwards, so bits of v that do not fit in n bytes are
// dropped.
void PutBE(Bytes& b, uint64_t at, uint64_t v, int n) {
  for (int i = n - 1; i >= 0; --i, v >>= 8) b.at(at + i) = static_cast<uint8_t>(v);
}

std::string TypeAt(const Bytes& b, uint64_t at) { return std::string(b.begin() + at + 4, b.begin() + at + 8); }

// The box at `at`: its size and header size.
FoundBox BoxAt(const Bytes& b, uint64_t at) {
  FoundBox box{at, GetBE(b, at, 4), 8};
  // Size 1 means the real size is the 64-bit field after the type, which makes the header 16 bytes
  // long.
  if (box.size == 1) {
    box.size = GetBE(b, at + 8, 8);
    box.header = 16;
  }
  return box;
}

// Offsets of the boxes inside [begin, end).
std::vector<FoundBox> Children(const Bytes& b, uint64_t begin, uint64_t end) {
  std::vector<FoundBox> boxes;
  for (uint64_t at = begin; at + 8 <= end;) {
    FoundBox box = BoxAt(b, at);
    // A size of 0 would keep `at` in place forever. The walk ends at such a box, or at one that
    // overruns its parent, and returns what it found before.
    if (box.size < 8 || at + box.size > end) break;
    boxes.push_back(box);
    at += box.size;
  }
  return boxes;
}

}  // namespace

Bytes U8(uint32_t v) { return {static_cast<uint8_t>(v)}; }
Bytes U16(uint32_t v) { return {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)}; }
Bytes U24(uint32_t v) { return {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)}; }
Bytes U32(uint32_t v) {
  return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
          static_cast<uint8_t>(v)};
}
Bytes U64(uint64_t v) { return Cat({U32(static_cast<uint32_t>(v >> 32)), U32(static_cast<uint32_t>(v))}); }

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes Box(const std::string& type, const Bytes& payload, bool largeSize) {
  if (type.size() != 4) throw std::invalid_argument("box type of 4 characters");
  const Bytes typeBytes(type.begin(), type.end());
  // The size counts the header too: a 10-byte payload gives 26 here and 18 in the short form.
  if (largeSize) return Cat({U32(1), typeBytes, U64(payload.size() + 16), payload});
  return Cat({U32(static_cast<uint32_t>(payload.size() + 8)), typeBytes, payload});
}

Bytes FullBox(const std::string& type, uint8_t version, uint32_t flags, const Bytes& payload) {
  return Box(type, Cat({U8(version), U24(flags), payload}));
}

// Takes the first match at each level and never goes back to try a sibling, so a path through
// 'trak' sees only the first track.
FoundBox FindBox(const Bytes& file, const std::vector<std::string>& path) {
  uint64_t begin = 0;
  uint64_t end = file.size();
  FoundBox found{0, 0, 8};
  for (const std::string& type : path) {
    found = FoundBox{0, 0, 8};
    for (const FoundBox& box : Children(file, begin, end))
      if (TypeAt(file, box.offset) == type) {
        found = box;
        break;
      }
    if (found.size == 0) return found;
    begin = found.offset + found.header;
    end = found.offset + found.size;
  }
  return found;
}

Bytes GrowBox(const Bytes& file, const std::vector<std::string>& path, const Bytes& extra) {
  const FoundBox target = FindBox(file, path);
  if (target.size == 0) throw std::runtime_error("no box along the path");
  Bytes out = file;
  for (size_t depth = 1; depth <= path.size(); ++depth) {
    // Looked up in the unchanged `file`: `out` already has grown sizes but not yet the bytes to
    // fill them, until the insertion below.
    const FoundBox box = FindBox(file, std::vector<std::string>(path.begin(), path.begin() + depth));
    if (box.header == 16) PutBE(out, box.offset + 8, box.size + extra.size(), 8);
    else PutBE(out, box.offset, box.size + extra.size(), 4);
  }
  out.insert(out.begin() + static_cast<std::ptrdiff_t>(target.offset + target.size), extra.begin(), extra.end());
  return out;
}

Bytes StcoToCo64(const Bytes& file) {
  Bytes out = file;
  // Rewrite one 'stco' at a time, from the last track on, until none is left.
  for (;;) {
    const FoundBox moov = FindBox(out, {"moov"});
    FoundBox stco{0, 0, 8};
    std::vector<std::string> where;
    for (const FoundBox& trak : Children(out, moov.offset + moov.header, moov.offset + moov.size)) {
      if (TypeAt(out, trak.offset) != "trak") continue;
      // FindBox looks only into the first track, so each track is cut out and searched as a file
      // of its own. The offset found is relative to the cut, hence trak.offset is added back.
      const FoundBox mdia = FindBox(Bytes(out.begin() + trak.offset, out.begin() + trak.offset + trak.size),
                                    {"trak", "mdia", "minf", "stbl", "stco"});
      if (mdia.size) {
        stco = {trak.offset + mdia.offset, mdia.size, 8};
        break;
      }
    }
    if (stco.size == 0) return out;
    const uint32_t count = static_cast<uint32_t>(GetBE(out, stco.offset + 12, 4));
    Bytes co64 = Cat({U32(16 + 8 * count), {'c', 'o', '6', '4'}, U32(0), U32(count)});
    for (uint32_t i = 0; i < count; ++i) co64 = Cat({co64, U64(GetBE(out, stco.offset + 16 + 4 * i, 4))});
    // Entries widen from 4 to 8 bytes: a table of three goes from 28 to 40 bytes, so delta is 12.
    const int64_t delta = static_cast<int64_t>(co64.size()) - static_cast<int64_t>(stco.size);
    uint64_t at = stco.offset;
    Bytes patched(out.begin(), out.begin() + at);
    patched.insert(patched.end(), co64.begin(), co64.end());
    patched.insert(patched.end(), out.begin() + at + stco.size, out.end());
    // Grow every box that holds it: moov, trak, mdia, minf, stbl.
    uint64_t begin = 0, end = patched.size();
    for (const char* type : {"moov", "trak", "mdia", "minf", "stbl"}) {
      for (const FoundBox& box : Children(out, begin, std::min<uint64_t>(end, out.size()))) {
        // With several tracks, only the box whose range contains the table may grow; its siblings
        // keep their size.
        if (TypeAt(out, box.offset) != type || box.offset > at || box.offset + box.size <= at) continue;
        PutBE(patched, box.offset, box.size + delta, 4);
        begin = box.offset + box.header;
        end = box.offset + box.size;
        break;
      }
    }
    out = std::move(patched);
  }
}

Bytes EmptyTrack(const Bytes& file, size_t n) {
  const FoundBox moov = FindBox(file, {"moov"});
  std::vector<FoundBox> path = {moov};
  // n counts down on 'trak' boxes only, because && skips the decrement for other types. After the
  // match it wraps to a huge value, so no later track is added.
  for (const FoundBox& box : Children(file, moov.offset + moov.header, moov.offset + moov.size))
    if (TypeAt(file, box.offset) == "trak" && n-- == 0) path.push_back(box);
  if (path.size() != 2) throw std::runtime_error("no such track");
  for (const char* type : {"mdia", "minf", "stbl"}) {
    const FoundBox& parent = path.back();
    for (const FoundBox& box : Children(file, parent.offset + parent.header, parent.offset + parent.size))
      if (TypeAt(file, box.offset) == type) {
        path.push_back(box);
        break;
      }
    if (TypeAt(file, path.back().offset) != type) throw std::runtime_error("track without sample tables");
  }
  const FoundBox stbl = path.back();
  Bytes tables;
  for (const FoundBox& box : Children(file, stbl.offset + stbl.header, stbl.offset + stbl.size)) {
    const std::string type = TypeAt(file, box.offset);
    // 'stsz' has a sample size field before its count, so it needs two zero words where the other
    // tables need one.
    if (type == "stsz") tables = Cat({tables, FullBox("stsz", 0, 0, Cat({U32(0), U32(0)}))});
    else if (type == "stts" || type == "stsc" || type == "stco" || type == "co64" || type == "stss" || type == "ctts")
      tables = Cat({tables, FullBox(type, 0, 0, U32(0))});
    else tables = Cat({tables, Bytes(file.begin() + box.offset, file.begin() + box.offset + box.size)});
  }
  const Bytes emptied = Box("stbl", tables);
  const int64_t delta = static_cast<int64_t>(emptied.size()) - static_cast<int64_t>(stbl.size);
  Bytes out(file.begin(), file.begin() + stbl.offset);
  out.insert(out.end(), emptied.begin(), emptied.end());
  out.insert(out.end(), file.begin() + stbl.offset + stbl.size, file.end());
  // The rebuilt 'stbl' already carries its new size, so only its ancestors are corrected. A
  // negative delta works because the unsigned sum wraps around to the smaller size.
  path.pop_back();
  for (const FoundBox& box : path) {
    if (box.header == 16) PutBE(out, box.offset + 8, box.size + delta, 8);
    else PutBE(out, box.offset, box.size + delta, 4);
  }
  return out;
}

Bytes FreeMdatToLargeMdat(const Bytes& file) {
  Bytes out = file;
  for (const FoundBox& box : Children(out, 0, out.size())) {
    if (TypeAt(out, box.offset) != "free" || box.size != 8) continue;
    const FoundBox mdat = BoxAt(out, box.offset + 8);
    if (TypeAt(out, mdat.offset) != "mdat" || mdat.header != 8) continue;
    // The 'free' header becomes the start of the 'mdat', and the 64-bit size overwrites the old
    // 'mdat' header. An 'mdat' of 1000 bytes becomes one of 1008 that starts 8 bytes earlier, so
    // its payload does not move.
    PutBE(out, box.offset, 1, 4);
    out[box.offset + 4] = 'm', out[box.offset + 5] = 'd', out[box.offset + 6] = 'a', out[box.offset + 7] = 't';
    PutBE(out, box.offset + 8, mdat.size + 8, 8);
    return out;
  }
  throw std::runtime_error("no 8-byte 'free' before 'mdat'");
}

}  // namespace test_support
