/*
 * Assembles AVI files in a byte vector for tests and rewrites or walks their chunk structure.
 * Begin writes a chunk header with a zero size and returns the position of that size; End fills it
 * in, so nested chunks must be ended from the innermost outwards. BuildAvi writes headers and
 * samples this way and leaves the index to Reindex. Reindex and SplitIntoOpenDmlParts start from
 * Scan, whose Layout holds positions in the input; those of the placeholders hold in the output
 * too, since the bytes before 'movi' are copied without moving.
 */
#include "outside/avifile/tests/avi_test_builder.h"

#include <cstring>
#include <fstream>
#include <stdexcept>

namespace avifile_test {
namespace {

// The caller must make sure that at + 3 is inside the vector.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
void Put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void Put64(std::vector<uint8_t>& b, uint64_t v) {
  Put32(b, uint32_t(v));
  Put32(b, uint32_t(v >> 32));
}
void PutTag(std::vector<uint8_t>& b, const std::string& tag) { b.insert(b.end(), tag.begin(), tag.begin() + 4); }
void Set32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
std::string Tag(const std::vector<uint8_t>& b, size_t at) { return std::string(b.begin() + long(at), b.begin() + long(at) + 4); }

// Starts a chunk (or a list with its form); returns where its size goes.
size_t Begin(std::vector<uint8_t>& b, const std::string& id, const std::string& form = "") {
  PutTag(b, id);
  const size_t sizeAt = b.size();
  Put32(b, 0);
  if (!form.empty()) PutTag(b, form);
  return sizeAt;
}
// The stored size leaves out the size field and the padding byte. With sizeAt 4 and three data
// bytes the vector ends at 11, so 11 - 4 - 4 = 3 is stored and one zero brings the length to 12.
// Testing the whole vector's length works because chunks start at even positions.
void End(std::vector<uint8_t>& b, size_t sizeAt) {
  Set32(b, sizeAt, uint32_t(b.size() - sizeAt - 4));
  if (b.size() & 1) b.push_back(0);
}

// Starts an 'ix##' standard index of `entries` chunks named `id`, their
// offsets counted from `base`; returns where its size goes.
size_t BeginStandardIndex(std::vector<uint8_t>& b, const std::string& stream, size_t entries, const std::string& id,
                          uint64_t base) {
  const size_t at = Begin(b, "ix" + stream);
  Put16(b, 2);
  b.push_back(0);
  b.push_back(1);  // index of chunks
  Put32(b, uint32_t(entries));
  PutTag(b, id);
  Put64(b, base);
  Put32(b, 0);
  return at;
}

struct Layout {
  std::vector<size_t> placeholders;  // per stream, the 'JUNK' chunk after 'strf'
  size_t moviList = 0;               // position of the 'movi' form
  size_t moviEnd = 0;
  struct Chunk {
    std::string id;
    size_t header;
    uint32_t size;
  };
  std::vector<Chunk> chunks;  // the samples in 'movi'
};

// Walks only the first RIFF form, and no further than the real end of the data when the stored
// size is larger. Throws when there is no 'RIFF' or no 'movi'.
Layout Scan(const std::vector<uint8_t>& avi) {
  Layout layout;
  if (avi.size() < 12 || Tag(avi, 0) != "RIFF") throw std::runtime_error("no RIFF");
  const size_t riffEnd = std::min<size_t>(avi.size(), 8 + size_t(Le32(avi, 4)));
  for (size_t at = 12; at + 8 <= riffEnd;) {
    const std::string id = Tag(avi, at);
    const size_t size = Le32(avi, at + 4);
    // Sizes on disk leave out the padding byte, so an odd size moves one byte further: a chunk at
    // 100 with size 5 ends at 114.
    const size_t end = at + 8 + size + (size & 1);
    if (id == "LIST" && Tag(avi, at + 8) == "hdrl") {
      for (size_t h = at + 12; h + 8 <= at + 8 + size;) {
        const size_t hs = Le32(avi, h + 4);
        if (Tag(avi, h) == "LIST" && Tag(avi, h + 8) == "strl") {
          // 0 stands for no placeholder, since position 0 holds the 'RIFF' tag. An entry is pushed
          // for each 'strl' even then, which keeps the vector's index equal to the stream number.
          size_t junk = 0;
          for (size_t s = h + 12; s + 8 <= h + 8 + hs;) {
            const size_t ss = Le32(avi, s + 4);
            if (Tag(avi, s) == "JUNK" && junk == 0) junk = s;
            s += 8 + ss + (ss & 1);
          }
          layout.placeholders.push_back(junk);
        }
        h += 8 + hs + (hs & 1);
      }
    } else if (id == "LIST" && Tag(avi, at + 8) == "movi") {
      layout.moviList = at + 8;
      layout.moviEnd = end;
      for (size_t m = at + 12; m + 8 <= at + 8 + size;) {
        const uint32_t ms = Le32(avi, m + 4);
        layout.chunks.push_back({Tag(avi, m), m, ms});
        m += 8 + ms + (ms & 1);
      }
    }
    at = end;
  }
  if (layout.moviList == 0) throw std::runtime_error("no movi");
  return layout;
}

}  // namespace

std::vector<uint8_t> BitmapInfoHeader(int32_t width, int32_t height, const std::string& compression,
                                      uint32_t sizeImage) {
  std::vector<uint8_t> b;
  Put32(b, 40);
  Put32(b, uint32_t(width));
  Put32(b, uint32_t(height));
  Put16(b, 1);
  Put16(b, 24);
  PutTag(b, compression);
  Put32(b, sizeImage);
  for (int i = 0; i < 4; ++i) Put32(b, 0);
  return b;
}

std::vector<uint8_t> BuildAvi(const std::vector<TestStream>& streams, const std::vector<TestSample>& samples,
                              IndexStyle style) {
  std::vector<uint8_t> b;
  const size_t riff = Begin(b, "RIFF", "AVI ");
  const size_t hdrl = Begin(b, "LIST", "hdrl");
  const size_t avih = Begin(b, "avih");
  for (int i = 0; i < 14; ++i) Put32(b, i == 6 ? uint32_t(streams.size()) : 0);
  End(b, avih);
  for (const TestStream& stream : streams) {
    const size_t strl = Begin(b, "LIST", "strl");
    const size_t strh = Begin(b, "strh");
    PutTag(b, stream.type);
    PutTag(b, stream.handler);
    for (uint32_t v : {0u, 0u, 0u, stream.scale, stream.rate, 0u, 0u, 0u, 0u, 0u, 0u, 0u}) Put32(b, v);
    End(b, strh);
    const size_t strf = Begin(b, "strf");
    b.insert(b.end(), stream.format.begin(), stream.format.end());
    End(b, strf);
    const size_t junk = Begin(b, "JUNK");
    b.resize(b.size() + 24 + 16);  // room for a super index of one entry
    End(b, junk);
    End(b, strl);
  }
  End(b, hdrl);
  const size_t movi = Begin(b, "LIST", "movi");
  for (const TestSample& sample : samples) {
    const std::string type = streams[size_t(sample.stream)].type == "vids" ? "dc" : "wb";
    // Two decimal digits and the type, such as '00dc' or '12wb'; stream numbers must stay below
    // 100.
    const size_t chunk = Begin(b, std::string(1, char('0' + sample.stream / 10)) + char('0' + sample.stream % 10) + type);
    b.insert(b.end(), sample.data.begin(), sample.data.end());
    End(b, chunk);
  }
  End(b, movi);
  End(b, riff);
  return Reindex(b, style);
}

// Keeps the bytes up to the end of 'movi', which drops an index after it, and appends the new one;
// None appends nothing. The RIFF size is rewritten in every case.
std::vector<uint8_t> Reindex(const std::vector<uint8_t>& avi, IndexStyle style) {
  const Layout layout = Scan(avi);
  std::vector<uint8_t> out(avi.begin(), avi.begin() + long(layout.moviEnd));
  if (style == IndexStyle::Idx1Relative || style == IndexStyle::Idx1Absolute) {
    const size_t idx1 = Begin(out, "idx1");
    for (size_t i = 0; i < layout.chunks.size(); ++i) {
      const Layout::Chunk& chunk = layout.chunks[i];
      PutTag(out, chunk.id);
      // 0x10 marks a key frame; only the first chunk in 'movi' gets it, whichever stream it
      // belongs to.
      Put32(out, i == 0 ? 0x10 : 0);
      // Relative offsets count from the 'movi' form, so a chunk right after the four-byte form has
      // offset 4.
      Put32(out, uint32_t(style == IndexStyle::Idx1Absolute ? chunk.header : chunk.header - layout.moviList));
      Put32(out, chunk.size);
    }
    End(out, idx1);
  } else if (style == IndexStyle::OpenDml) {
    for (size_t s = 0; s < layout.placeholders.size(); ++s) {
      const std::string prefix = std::string(1, char('0' + s / 10)) + char('0' + s % 10);
      std::vector<const Layout::Chunk*> mine;
      for (const Layout::Chunk& chunk : layout.chunks) {
        if (chunk.id.compare(0, 2, prefix) == 0) mine.push_back(&chunk);
      }
      // A super index with nothing to point at is not written, and a stream without a placeholder
      // has nowhere to keep one.
      if (mine.empty() || layout.placeholders[s] == 0) continue;
      const size_t ixAt = out.size();
      // Base offset 0: the entries hold file positions.
      const size_t ix = BeginStandardIndex(out, prefix, mine.size(), mine.front()->id, 0);
      for (size_t i = 0; i < mine.size(); ++i) {
        Put32(out, uint32_t(mine[i]->header + 8));
        // The high bit marks a chunk that is not a key frame: a second chunk of 1000 bytes is
        // stored as 0x800003E8.
        Put32(out, mine[i]->size | (i == 0 ? 0u : 0x80000000u));
      }
      End(out, ix);
      // The super index goes where the placeholder was, keeping its size.
      const size_t at = layout.placeholders[s];
      if (Le32(out, at + 4) < 24 + 16) throw std::runtime_error("placeholder too small");
      std::memcpy(out.data() + at, "indx", 4);
      std::vector<uint8_t> super;
      Put16(super, 4);
      super.push_back(0);
      super.push_back(0);  // index of indexes
      Put32(super, 1);
      PutTag(super, mine.front()->id);
      for (int i = 0; i < 3; ++i) Put32(super, 0);
      Put64(super, ixAt);
      // Taken after End so that it covers the finished index chunk, its 8-byte header included.
      Put32(super, uint32_t(out.size() - ixAt));
      Put32(super, uint32_t(mine.size()));
      std::memcpy(out.data() + at + 8, super.data(), super.size());
    }
  }
  Set32(out, 4, uint32_t(out.size() - 8));
  return out;
}

// Writes each part's samples and standard indexes first and the super indexes last, because those
// need the final position and size of each standard index. Every stream needs a placeholder of at
// least 24 + 16 * parts bytes: the 40 bytes BuildAvi reserves serve one part, while two need 56.
std::vector<uint8_t> SplitIntoOpenDmlParts(const std::vector<uint8_t>& avi, size_t parts) {
  const Layout layout = Scan(avi);
  if (layout.moviEnd + 8 > avi.size() || Tag(avi, layout.moviEnd) != "idx1") throw std::runtime_error("no idx1");
  std::vector<bool> keys;
  for (size_t at = layout.moviEnd + 8; at + 16 <= layout.moviEnd + 8 + Le32(avi, layout.moviEnd + 4); at += 16)
    keys.push_back((Le32(avi, at + 4) & 0x10) != 0);
  if (keys.size() != layout.chunks.size()) throw std::runtime_error("idx1 does not list every chunk");
  const size_t streams = layout.placeholders.size();
  struct Written {
    size_t index;  // in layout.chunks
    size_t data;   // position of the data in the new file
  };
  // Per part and stream: the standard index chunk's position and size.
  std::vector<std::vector<std::pair<size_t, size_t>>> standard(parts, std::vector<std::pair<size_t, size_t>>(streams));
  std::vector<std::vector<size_t>> counts(parts, std::vector<size_t>(streams));
  // moviList is the position of the form, 8 bytes after the 'LIST' id, so the copy stops just
  // before the list.
  std::vector<uint8_t> out(avi.begin(), avi.begin() + long(layout.moviList - 8));
  size_t riff = 4;
  size_t firstMovi = 0;
  for (size_t p = 0; p < parts; ++p) {
    if (p > 0) riff = Begin(out, "RIFF", "AVIX");
    const size_t movi = Begin(out, "LIST", "movi");
    const size_t moviForm = movi + 4;
    if (p == 0) firstMovi = moviForm;
    std::vector<Written> written;
    // Integer division gives ranges that meet without gaps or overlaps: 10 chunks in 3 parts
    // become 0 to 2, 3 to 5 and 6 to 9. With fewer chunks than parts some ranges are empty.
    for (size_t c = layout.chunks.size() * p / parts; c < layout.chunks.size() * (p + 1) / parts; ++c) {
      const Layout::Chunk& chunk = layout.chunks[c];
      const size_t at = Begin(out, chunk.id);
      written.push_back({c, out.size()});
      out.insert(out.end(), avi.begin() + long(chunk.header + 8), avi.begin() + long(chunk.header + 8 + chunk.size));
      End(out, at);
    }
    for (size_t s = 0; s < streams; ++s) {
      const std::string prefix = std::string(1, char('0' + s / 10)) + char('0' + s % 10);
      std::vector<const Written*> mine;
      for (const Written& w : written)
        if (layout.chunks[w.index].id.compare(0, 2, prefix) == 0) mine.push_back(&w);
      if (mine.empty()) continue;
      const size_t ixAt = out.size();
      const size_t ix = BeginStandardIndex(out, prefix, mine.size(), layout.chunks[mine.front()->index].id, moviForm);
      for (const Written* w : mine) {
        // Counted from the 'movi' form passed as the base; the part's first chunk has its data at
        // 4 + 8 = 12.
        Put32(out, uint32_t(w->data - moviForm));
        Put32(out, layout.chunks[w->index].size | (keys[w->index] ? 0u : 0x80000000u));
      }
      End(out, ix);
      standard[p][s] = {ixAt, out.size() - ixAt};
      counts[p][s] = mine.size();
    }
    End(out, movi);
    if (p == 0) {
      const size_t idx1 = Begin(out, "idx1");
      for (const Written& w : written) {
        PutTag(out, layout.chunks[w.index].id);
        Put32(out, keys[w.index] ? 0x10 : 0);
        // 'idx1' points at chunk headers, hence the 8 taken off, while the standard index points
        // at the data.
        Put32(out, uint32_t(w.data - 8 - firstMovi));
        Put32(out, layout.chunks[w.index].size);
      }
      End(out, idx1);
    }
    Set32(out, riff, uint32_t(out.size() - riff - 4));
  }
  for (size_t s = 0; s < streams; ++s) {
    const size_t at = layout.placeholders[s];
    if (at == 0 || Le32(out, at + 4) < 24 + 16 * parts) throw std::runtime_error("placeholder too small");
    std::memcpy(out.data() + at, "indx", 4);
    std::vector<uint8_t> super;
    Put16(super, 4);
    super.push_back(0);
    super.push_back(0);  // index of indexes
    size_t used = 0;
    // Parts without samples of this stream have no standard index, so they are left out of this
    // count and of the entries below.
    for (size_t p = 0; p < parts; ++p) used += counts[p][s] ? 1 : 0;
    Put32(super, uint32_t(used));
    PutTag(super, std::string(1, char('0' + s / 10)) + char('0' + s % 10) + "xx");
    for (int i = 0; i < 3; ++i) Put32(super, 0);
    for (size_t p = 0; p < parts; ++p) {
      if (!counts[p][s]) continue;
      Put64(super, standard[p][s].first);
      Put32(super, uint32_t(standard[p][s].second));
      Put32(super, uint32_t(counts[p][s]));
    }
    std::memcpy(out.data() + at + 8, super.data(), super.size());
  }
  return out;
}

std::vector<size_t> ChunkBoundaries(const std::vector<uint8_t>& avi) {
  std::vector<size_t> ends;
  // Every position where a chunk header or a list form ends or a chunk's
  // data ends, found by walking lists recursively.
  struct Walker {
    const std::vector<uint8_t>& b;
    std::vector<size_t>& ends;
    // Ends are clamped to the enclosing range, so a chunk that claims more than its container
    // holds ends with it; the padding byte counts as part of the chunk. Positions never decrease
    // but can repeat: an empty chunk at 12 gives 20 twice.
    void Walk(size_t from, size_t to) {
      for (size_t at = from; at + 8 <= to;) {
        const std::string id = Tag(b, at);
        const size_t size = Le32(b, at + 4);
        ends.push_back(at + 8);
        const size_t end = std::min(to, at + 8 + size + (size & 1));
        if ((id == "LIST" || id == "RIFF") && at + 12 <= to) Walk(at + 12, end);
        ends.push_back(end);
        at = at + 8 + size + (size & 1);
      }
    }
  } walker{avi, ends};
  walker.Walk(0, avi.size());
  return ends;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  // The stream is a temporary, so the file is flushed and closed by the end of the statement.
  // Binary mode keeps newline bytes from being expanded on Windows.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
}

}  // namespace avifile_test
