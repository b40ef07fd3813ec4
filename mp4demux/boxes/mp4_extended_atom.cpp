#include "mp4demux/boxes/mp4_extended_atom.h"

#include <cstdio>
#include <string>

namespace mp4demux {

namespace {

constexpr char kToolName[] = "Veloran MP4 Multiplexer www.veloran.example";

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v >> 16);
  Put16(out, v);
}

// One text entry of the metadata list: type, language, encoding 1 (UTF-16),
// the code units and a terminating 0.
std::vector<uint8_t> TextEntry(uint32_t type, uint16_t language, const std::u16string& text) {
  std::vector<uint8_t> entry;
  Put32(entry, type);
  Put16(entry, language);
  Put16(entry, 1);
  for (char16_t c : text) Put16(entry, c);
  Put16(entry, 0);
  return entry;
}

std::u16string Widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

std::tm Now() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

}  // namespace

HRESULT CMP4ExtendedAtom::Read(CMP4BaseStream& stream) {
  if (FAILED(Skip(stream, Left()))) return E_FAIL;
  return CheckComplete();
}

std::vector<uint8_t> CMP4ExtendedAtom::Payload() const {
  std::vector<uint8_t> out;
  if (kind_ == FourCC("auth")) {
    const std::tm t = clock_ ? clock_() : Now();
    char date[64];
    std::snprintf(date, sizeof date, "%04d/%02d/%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    const std::vector<uint8_t> texts[3] = {TextEntry(4, 5575, Widen(kToolName)), TextEntry(1, 10766, title_),
                                           TextEntry(3, 21956, Widen(date))};
    const size_t lengths = texts[0].size() + texts[1].size() + texts[2].size();
    Put32(out, static_cast<uint32_t>(lengths + 28));
    Put32(out, FourCC("MTDT"));
    // Four entries; the first (12 bytes: type 11, language 0x55C4, encoding 0) holds 540.
    for (uint32_t word : {0x0004000Cu, 11u, 0x55C40000u}) Put32(out, word);
    Put16(out, 540);
    for (const auto& text : texts) {
      Put16(out, static_cast<uint32_t>(text.size() + 2));
      out.insert(out.end(), text.begin(), text.end());
    }
  } else if (kind_ == FourCC("h264") || kind_ == FourCC("mpg4")) {
    const bool avc = kind_ == FourCC("h264");
    for (uint32_t word : {0u, 3u, 20u, FourCC("FPRF"), 0u, 0u, 0u, 44u, FourCC("APRF"), 0u, 2u, FourCC("mp4a"), 527u,
                          0u, values_[5], values_[5], values_[1], 2u, 52u, FourCC("VPRF"), 0u, 1u,
                          avc ? FourCC("avc1") : FourCC("mp4v"), avc ? 0x014D0015u : 259u, 0u, values_[4], values_[4],
                          values_[0], values_[0]})
      Put32(out, word);
    Put16(out, values_[2]);
    Put16(out, values_[3]);
    Put32(out, 0x00010001);
  } else if (kind_ == FourCC("trak")) {
    for (uint32_t word : {28u, FourCC("MTDT"), 0x00010012u, 10u, 0x55C40000u, 1u, 0u}) Put32(out, word);
  }
  return out;
}

HRESULT CMP4ExtendedAtom::WritePayload(CMP4BaseStream& s) {
  const std::vector<uint8_t> payload = Payload();
  return payload.empty() ? S_OK : s.WriteBytes(payload.data(), payload.size());
}

}  // namespace mp4demux
