/*
 * Loads cut and randomly damaged stream images into fresh parameter sets and checks that a load
 * either succeeds or fails with E_FAIL and no effect. ChangedImage supplies a valid image, the two
 * tests damage copies of it, and a Snapshot from before Load is compared with one taken after a
 * refusal. The random edits come from a seeded generator, and a failure names the mutant and the
 * seed.
 */
#include <gtest/gtest.h>

#include <random>

#include "moduleconfig/tests/helpers.h"
#include "platform/com/memory_stream.h"
#include "tests/support/test_seed.h"

namespace moduleconfig_test {
namespace {

// Everything Load may change: each parameter's pending and committed value
// and its visibility, and the set's version.
template <class S>
std::string Snapshot(S* set) {
  std::string out = std::to_string(set->Version());
  int32_t count = 0;
  set->GetParamIDs(&count, nullptr);
  std::vector<GUID> ids(static_cast<size_t>(count));
  set->GetParamIDs(&count, ids.data());
  for (const GUID& id : ids) {
    ComPtr<IParamConfig> p = Param(set, id);
    for (BOOL committed : {FALSE, TRUE}) {
      Variant v, text;
      p->GetValue(&v, committed);
      VariantChangeType(&text, &v.Get(), 0, VT_BSTR);
      out += "|" + BstrToUtf8(text.Get().bstrVal);
    }
    BOOL visible = FALSE;
    p->GetVisible(&visible);
    out += visible ? "+" : "-";
  }
  return out;
}

// Offsets of the fields a damaged image most likely gets wrong: the count,
// each entry's type word and each text's length.
std::vector<size_t> FieldOffsets(const std::vector<uint8_t>& image) {
  // 16 is the version word behind the 16-byte tag, 20 the count, and entries start at 24. With the
  // label "abcdef" the first type word is at 40 and the text length, 14 bytes with the terminator,
  // at 42; the entry ends at 42 + 4 + 14 + 4 = 64, so the next type word is at 80.
  std::vector<size_t> at = {16, 20};
  size_t pos = 24;
  while (pos + 18 <= image.size()) {
    size_t type = pos + 16;
    at.push_back(type);
    uint16_t vt = uint16_t(image[type] | (image[type + 1] << 8));
    pos = type + 2;
    if (vt == VT_BSTR) {
      at.push_back(pos);
      // The two low bytes are enough for the short texts used here.
      uint32_t length = uint32_t(image[pos]) | (uint32_t(image[pos + 1]) << 8);
      pos += 4 + length;
    } else {
      pos += 4;
    }
    pos += 4;
  }
  return at;
}

// A saved image of a set whose values differ from the defaults, so that a
// half-applied load would show.
template <class S>
std::vector<uint8_t> ChangedImage(void (*change)(S*)) {
  Owned<S> from;
  change(from.set);
  // Save writes committed values; without this step the image would hold the default values.
  from->ApplyChanges(nullptr);
  ComPtr<IStream> s;
  CreateMemoryStream(s.ReleaseAndGetAddressOf());
  from->Save(s.Get(), FALSE);
  return static_cast<CMemoryStream*>(s.Get())->Bytes();
}

// S_OK is accepted without a look at the values, since an edit may leave a well-formed image.
template <class S>
void ExpectCleanLoadOrNothing(const std::vector<uint8_t>& mutant, const std::string& what) {
  Owned<S> set;
  std::string before = Snapshot(set.set);
  ComPtr<IStream> s;
  CreateMemoryStream(s.ReleaseAndGetAddressOf(), mutant);
  HRESULT hr = set->Load(s.Get());
  ASSERT_TRUE(hr == S_OK || hr == E_FAIL) << what << " gave " << hr;
  if (hr == E_FAIL) {
    EXPECT_EQ(Snapshot(set.set), before) << what << ": a refused image changed values";
    EXPECT_TRUE(set->calls.empty()) << what;
  }
}

void ChangeText(TextSet* set) {
  Variant label(std::string_view("abcdef"));
  Param(set, text::kLabel)->SetValue(label.Ptr(), FALSE);
  VARIANT v = Int(VT_I4, 7);
  set->SetValue(&text::kLevel, &v);
  Param(set, text::kHidden)->SetVisible(TRUE);
}

void ChangeDecoder(DecoderSet* set) {
  VARIANT v = Int(VT_UI4, 1);
  set->SetValue(&decoder::kSkipMode, &v);
  v = Int(VT_INT, 150);
  set->SetValue(&decoder::kDeblockStrength, &v);
}

template <class S>
void ExpectEveryTruncationRefused(const std::vector<uint8_t>& image) {
  // n stops short of the full size, so the intact image is not among the cuts.
  for (size_t n = 0; n < image.size(); ++n) {
    Owned<S> set;
    std::string before = Snapshot(set.set);
    ComPtr<IStream> s;
    CreateMemoryStream(s.ReleaseAndGetAddressOf(), std::vector<uint8_t>(image.begin(), image.begin() + long(n)));
    ASSERT_EQ(set->Load(s.Get()), E_FAIL) << "cut at " << n;
    ASSERT_EQ(Snapshot(set.set), before) << "cut at " << n;
    ASSERT_TRUE(set->calls.empty()) << "cut at " << n;
  }
}

TEST(StreamImageMutation, EveryTruncationIsRefusedWithoutChange) {
  ExpectEveryTruncationRefused<TextSet>(ChangedImage<TextSet>(ChangeText));
  ExpectEveryTruncationRefused<DecoderSet>(ChangedImage<DecoderSet>(ChangeDecoder));
}

TEST(StreamImageMutation, DamagedFieldsGiveACleanLoadOrNothing) {
  const std::vector<uint8_t> textImage = ChangedImage<TextSet>(ChangeText);
  const std::vector<uint8_t> decoderImage = ChangedImage<DecoderSet>(ChangeDecoder);
  const uint32_t kWords[] = {0, 1, 2, 3, 5, 6, 7, 8, 9, 0x10, 0x11, 0x13, 0x2008, 0xFFFF, 0x7FFFFFFF, 0xFFFFFFFE,
                             0xFFFFFFFF};
  std::mt19937_64 rng(test_support::Seed());
  const int iterations = test_support::Iterations(3000);
  for (int i = 0; i < iterations; ++i) {
    bool text = i % 2 == 0;
    std::vector<uint8_t> image = text ? textImage : decoderImage;
    // Taken before any edit: after a cut or erasure an offset can point at shifted bytes or past
    // the end, hence the size check in the write below.
    std::vector<size_t> fields = FieldOffsets(image);
    int edits = 1 + int(rng() % 3);
    for (int e = 0; e < edits; ++e) {
      switch (rng() % 4) {
        case 0: {  // a field gets a telling value
          size_t at = fields[rng() % fields.size()];
          uint32_t w = kWords[rng() % std::size(kWords)];
          // Four bytes are written even on a two-byte type word, so the upper two spill into what
          // follows: 8 on the type at 40 makes it VT_BSTR and clears bytes 42 and 43.
          for (int b = 0; b < 4 && at + b < image.size(); ++b) image[at + b] = uint8_t(w >> (8 * b));
          break;
        }
        case 1:  // a bit flips anywhere
          image[rng() % image.size()] ^= uint8_t(1u << (rng() % 8));
          break;
        case 2:  // the end is cut off
          image.resize(rng() % (image.size() + 1));
          break;
        default:  // bytes go missing inside
          // at is at most size - 5 and at most four bytes go, so the last byte stays.
          if (image.size() > 4) {
            size_t at = rng() % (image.size() - 4);
            image.erase(image.begin() + long(at), image.begin() + long(at + 1 + rng() % 4));
          }
          break;
      }
      // On an empty image the next rng() % image.size() would divide by zero.
      if (image.empty()) break;
    }
    std::string what = "mutant " + std::to_string(i) + " (seed " + std::to_string(test_support::Seed()) + ")";
    if (text) ExpectCleanLoadOrNothing<TextSet>(image, what);
    else ExpectCleanLoadOrNothing<DecoderSet>(image, what);
    // An ASSERT in the helper leaves only the helper, so the loop must stop itself at the first
    // bad mutant.
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace moduleconfig_test
