/*
 * Checks how a parameter set is stored and read back, as a stream image and in the registry.
 * SaveOf and LoadOf run a set through a memory stream; the decoder's defaults are compared byte
 * for byte with an image written out by hand, and irregular images are built with ImageWriter. The
 * registry tests cover two forms: the whole image in one value, and one value per parameter.
 * Loading an image applies the values at once, while the per-value form leaves them pending until
 * ApplyChanges.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "moduleconfig/stream_image.h"
#include "moduleconfig/tests/helpers.h"
#include "platform/com/memory_stream.h"
#include "platform/text/utf.h"
#include "tests/support/temp_dir.h"

namespace moduleconfig_test {
namespace {

using namespace decoder;

// Pairs up digits, with hi holding the first of a pair or -1. Anything but 0-9 and upper-case A-F
// is skipped, which lets the images be grouped with spaces: "1300 03" gives 13 00 03. Lower-case
// digits are skipped too, and an odd last digit is dropped.
std::vector<uint8_t> FromHex(std::string_view hex) {
  std::vector<uint8_t> out;
  int hi = -1;
  for (char c : hex) {
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (d < 0) continue;
    if (hi < 0) {
      hi = d;
    } else {
      out.push_back(uint8_t(hi * 16 + d));
      hi = -1;
    }
  }
  return out;
}

// The decoder's defaults, written out from the layout by hand: tag, version
// 1, count 9, then per parameter its GUID, type word, value and visible flag.
const char kDecoderDefaultsImage[] =
    "93A20343D4A30740BD8CDD0E090E971B 01000000 09000000"
    "7C28EFEAB7DBA441AFC7C0AE1D068052 1300 03000000 01000000"  // Skip mode, VT_UI4 3
    "2CB9752A54422F4989C77D15526A3EB6 1300 00000000 01000000"  // Error recelience mode
    "A1B26C1CB1F54F44874B421AEE6F070A 1600 00000000 01000000"  // Post processing, VT_INT
    "26D161692C9DCF4D978A35F3DED742EC 1600 64000000 01000000"  // Deblock strength (%) 100
    "02B2E06F9C137A478C4EF4C90E0F10E2 0300 80000000 01000000"  // Brightness, VT_I4 128
    "6D77E223B53BA54A95634DBE5AF9539E 0300 80000000 01000000"  // Contrast
    "63B5A01AA097864ABB671E011FCFB027 1600 00000000 01000000"  // Display OSD
    "81B8D49F344E9042AC21D3EF555BE308 1300 00000000 01000000"  // Deinterlace
    "33A3F19C2BE76D4ABBE8199595944546 1300 01000000 01000000";  // IDCT precision 1

// Uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value. The
// cast relies on CreateMemoryStream handing out a CMemoryStream.
std::vector<uint8_t> SaveOf(IPersistStream* set) {
  ComPtr<IStream> s;
  CreateMemoryStream(s.ReleaseAndGetAddressOf());
  EXPECT_EQ(set->Save(s.Get(), TRUE), S_OK);
  return static_cast<CMemoryStream*>(s.Get())->Bytes();
}

// Hands back Load's result unchecked, so that callers can expect a refusal as well as success.
HRESULT LoadOf(IPersistStream* set, std::vector<uint8_t> image) {
  ComPtr<IStream> s;
  CreateMemoryStream(s.ReleaseAndGetAddressOf(), std::move(image));
  return set->Load(s.Get());
}

TEST(StreamImage, DecoderDefaultsAreTheImageOfTheLayout) {
  Owned<DecoderSet> set;
  std::vector<uint8_t> image = SaveOf(set.set);
  // 24 bytes of tag, version and count, then nine entries of 16 + 2 + 4 + 4 = 26 bytes: 24 + 9 *
  // 26 = 258.
  EXPECT_EQ(image.size(), 258u);
  EXPECT_EQ(image, FromHex(kDecoderDefaultsImage));
  uint64_t max = 0;
  ASSERT_EQ(set->GetSizeMax(&max), S_OK);
  // The maximum is an upper bound, not the size saved: 348 is 90 bytes more than the 258 above.
  EXPECT_EQ(max, 348u);
}

TEST(StreamImage, SavedValuesComeBackInAnotherSetAndTakeEffect) {
  Owned<DecoderSet> from;
  VARIANT v = Int(VT_UI4, 2);
  from->SetValue(&kSkipMode, &v);
  v = Int(VT_I4, 17);
  from->SetValue(&kBrightness, &v);
  std::vector<uint8_t> before = SaveOf(from.set);
  EXPECT_EQ(before, FromHex(kDecoderDefaultsImage)) << "pending values are not saved";
  Param(from.set, kDisplayOsd)->SetVisible(FALSE);
  from->ApplyChanges(nullptr);

  Owned<DecoderSet> to;
  RecordingSink sink;
  to->AddNotifySink(&sink);
  // No ApplyChanges follows on the receiving set, so the checks on values below hold only if Load
  // commits by itself. The sink must hear of it once, not once per parameter.
  ASSERT_EQ(LoadOf(to.set, SaveOf(from.set)), S_OK);
  EXPECT_EQ(to->values.skipMode, 2u);
  EXPECT_EQ(to->values.brightness, 17);
  BOOL visible = TRUE;
  Param(to.set, kDisplayOsd)->GetVisible(&visible);
  EXPECT_FALSE(visible);
  EXPECT_EQ(sink.calls.size(), 1u) << "Load applies";
  // Comparing whole images also covers the parameters and visible flags that are not checked one
  // by one above.
  EXPECT_EQ(SaveOf(to.set), SaveOf(from.set));
}

TEST(StreamImage, WriteFailureIsReported) {
  class FullStream : public CMemoryStream {
   public:
    // Reports nothing written and a specific error, which Save must hand on unchanged rather than
    // turn into a general failure.
    HRESULT Write(const void*, ULONG, ULONG* written) override {
      if (written) *written = 0;
      return STG_E_MEDIUMFULL;
    }
  };
  Owned<DecoderSet> set;
  ComPtr<IStream> full;
  full.Attach(new FullStream());
  EXPECT_EQ(set->Save(full.Get(), FALSE), STG_E_MEDIUMFULL);
}

// Images built field by field for the cases the saved form never holds.
struct ImageCase {
  const char* name;
  // Writes the entries only; the test puts tag, version and count in front.
  std::function<void(ModuleConfig::ImageWriter&)> entries;
  // The count word as written, which may disagree with the number of entries.
  uint32_t count;
  uint32_t version;
  HRESULT hr;
  // A refused image must leave the default 3 here.
  int64_t skipMode;  // afterwards
};

class StreamImageLoad : public testing::TestWithParam<ImageCase> {};

// The set's own version stays 1 even after an image that says 2. A successful load calls
// OnParamsChanged exactly once, also when the image has no entries, and a refused one not at all.
TEST_P(StreamImageLoad, TakesKnownEntriesAndRefusesOtherVersions) {
  const ImageCase& c = GetParam();
  ModuleConfig::ImageWriter w;
  w.Guid(ModuleConfigStreamTag);
  w.U32(c.version);
  w.U32(c.count);
  c.entries(w);
  Owned<DecoderSet> set;
  EXPECT_EQ(LoadOf(set.set, w.Bytes()), c.hr);
  EXPECT_EQ(set->values.skipMode, uint32_t(c.skipMode));
  EXPECT_EQ(set->Version(), 1u);
  EXPECT_EQ(set->calls.size(), SUCCEEDED(c.hr) ? 1u : 0u);
}

// Writes one entry in the saved order: GUID, type word with value, then the visible flag, here set
// to 1.
void Entry(ModuleConfig::ImageWriter& w, const GUID& id, const VARIANT& v) {
  w.Guid(id);
  w.Value(v);
  w.U32(1);
}

const GUID kForeign = MakeGuid("{DEADBEEF-0000-4000-8000-000000000001}");

// Skip mode starts at 3, so each expected value tells whether its entry took effect.
// CountBeyondTheEntries holds a good entry with 1 but announces two; the result must still be 3,
// which shows that entries are not applied while the image is being read.
INSTANTIATE_TEST_SUITE_P(
    Table, StreamImageLoad,
    testing::Values(
        ImageCase{"I4IntoUI4IsConverted", [](auto& w) { Entry(w, kSkipMode, Int(VT_I4, 1)); }, 1, 1, S_OK, 1},
        ImageCase{"ForeignGuidIsIgnored",
                  [](auto& w) {
                    // The unknown entry comes first: skip mode becomes 2 only if the reader steps
                    // over this entry by its full length.
                    Entry(w, kForeign, Int(VT_I4, 5));
                    Entry(w, kSkipMode, Int(VT_UI4, 2));
                  },
                  2, 1, S_OK, 2},
        ImageCase{"TextOfANumberIsConverted",
                  [](auto& w) { Entry(w, kSkipMode, Variant(std::string_view("0")).Get()); }, 1, 1, S_OK, 0},
        ImageCase{"ValueOutsideTheRangeIsSkipped",
                  [](auto& w) {
                    // 999 lies outside the range 0 to 200. The entry is passed over without
                    // failing the load, and the one after it still counts.
                    Entry(w, kDeblockStrength, Int(VT_INT, 999));
                    Entry(w, kSkipMode, Int(VT_UI4, 2));
                  },
                  2, 1, S_OK, 2},
        ImageCase{"EightByteTypeIsReadWhole", [](auto& w) { Entry(w, kSkipMode, Int(VT_R8, 0)); }, 1, 1, S_OK, 0},
        ImageCase{"OtherVersionIsRefused", [](auto& w) { Entry(w, kSkipMode, Int(VT_UI4, 1)); }, 1, 2, E_FAIL, 3},
        ImageCase{"CountBeyondTheEntries", [](auto& w) { Entry(w, kSkipMode, Int(VT_UI4, 1)); }, 2, 1, E_FAIL, 3},
        ImageCase{"NoEntries", [](auto&) {}, 0, 1, S_OK, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StreamImage, ForeignTagIsRefused) {
  std::vector<uint8_t> image = FromHex(kDecoderDefaultsImage);
  // Changes the last byte of the 16-byte tag, from 1B to 1A; the rest of the image stays valid.
  image[15] ^= 1;
  Owned<DecoderSet> set;
  EXPECT_EQ(LoadOf(set.set, image), E_FAIL);
  EXPECT_TRUE(set->calls.empty());
}

// A set whose Load reads every saved type.
TEST(StreamImage, TextAndVisibilityRoundTrip) {
  Owned<TextSet> from;
  Variant label(std::string_view("hi"));
  Param(from.set, text::kLabel)->SetValue(label.Ptr(), TRUE);
  Param(from.set, text::kHidden)->SetVisible(TRUE);
  from->ApplyChanges(nullptr);
  std::vector<uint8_t> image = SaveOf(from.set);
  // tag, version, count 3; the text entry: GUID, 0x0008, L = 6, "hi\0", visible.
  ASSERT_EQ(image.size(), 24u + (16 + 2 + 4 + 6 + 4) + 2 * 26);
  // The first entry starts at 24 and its GUID ends at 40. The 16 bytes from there are type (2),
  // length (4), text (6) and visible flag (4). The length counts bytes with the terminator: three
  // UTF-16 units make 6.
  EXPECT_EQ(std::vector<uint8_t>(image.begin() + 40, image.begin() + 56),
            FromHex("0800 06000000 6800 6900 0000 01000000"));
  Owned<TextSet> to;
  ASSERT_EQ(LoadOf(to.set, image), S_OK);
  EXPECT_EQ(std::u16string(to->values.label), u"hi");
  BOOL visible = FALSE;
  Param(to.set, text::kHidden)->GetVisible(&visible);
  EXPECT_TRUE(visible);
}

// gtest builds a new fixture object for each test, so registry_ lasts for one test only.
class RegistryForms : public testing::Test {
 protected:
  test_support::ScopedRegistry registry_;
  const char16_t* kPath = u"Software\\Veloran\\Decoder";
  // The same key as kPath, in UTF-8 for the registry helpers. The two must be changed together, or
  // the checks would look at another key than the set uses.
  const std::string kPath8 = "Software\\Veloran\\Decoder";

  // Gives an empty list both for a key that cannot be opened and for one without values, so an
  // empty result alone does not prove that the key exists.
  std::vector<std::string> ValueNames() {
    std::vector<std::string> names;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kPath8, &key) != ERROR_SUCCESS) return names;
    std::string name;
    for (DWORD i = 0; RegEnumValue(key, i, &name, nullptr, nullptr, nullptr) == ERROR_SUCCESS; ++i)
      names.push_back(name);
    RegCloseKey(key);
    return names;
  }
};

TEST_F(RegistryForms, StreamFormLeavesExactlyTheImageValue) {
  // Two values are there beforehand, since a save that merely added its own would go unnoticed on
  // an empty key.
  RegWriteDword(HKEY_CURRENT_USER, kPath8, "Left over", 1);
  RegWriteString(HKEY_CURRENT_USER, kPath8, "Other", "x");
  Owned<DecoderSet> set;
  ASSERT_EQ(set->SaveToRegistry(HKEY_CURRENT_USER, kPath, FALSE), S_OK);
  EXPECT_EQ(ValueNames(), std::vector<std::string>{"SaveToRegistry"});
  auto image = RegReadBinary(HKEY_CURRENT_USER, kPath8, "SaveToRegistry");
  ASSERT_TRUE(image);
  EXPECT_EQ(*image, FromHex(kDecoderDefaultsImage));
}

// Three states in turn: no key, a key without the image value, and an image value of the wrong
// type. The first two give the same code, so the key is opened in between to show that the failed
// load created it.
TEST_F(RegistryForms, StreamFormLoadOfAMissingKeyCreatesIt) {
  Owned<DecoderSet> set;
  EXPECT_EQ(set->LoadFromRegistry(HKEY_CURRENT_USER, kPath, FALSE), E_UNEXPECTED);
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kPath8, &key), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(set->LoadFromRegistry(HKEY_CURRENT_USER, kPath, FALSE), E_UNEXPECTED) << "no image value";
  RegWriteDword(HKEY_CURRENT_USER, kPath8, "SaveToRegistry", 1);
  EXPECT_EQ(set->LoadFromRegistry(HKEY_CURRENT_USER, kPath, FALSE), E_FAIL) << "a value of another type is no image";
}

TEST_F(RegistryForms, KeyThatCannotBeOpenedIsReportedByEveryForm) {
  Owned<DecoderSet> set;
  HKEY none = nullptr;
  const HRESULT invalidHandle = HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE);
  EXPECT_EQ(set->SaveToRegistry(none, kPath, FALSE), invalidHandle);
  // Here the stream form does not hand on the Win32 error: it answers E_UNEXPECTED, as it does for
  // a missing image value, while the other three calls return the invalid-handle code.
  EXPECT_EQ(set->LoadFromRegistry(none, kPath, FALSE), E_UNEXPECTED);
  EXPECT_EQ(set->SaveToRegistry(none, kPath, TRUE), invalidHandle);
  EXPECT_EQ(set->LoadFromRegistry(none, kPath, TRUE), invalidHandle);
  EXPECT_TRUE(set->calls.empty());
}

// The display name, letter for letter, is the name under which a value is stored. Renaming a
// parameter therefore means that values saved earlier are no longer found.
TEST_F(RegistryForms, PerValueFormNamesValuesByDisplayName) {
  Owned<DecoderSet> set;
  ASSERT_EQ(set->SaveToRegistry(HKEY_CURRENT_USER, kPath, TRUE), S_OK);
  EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, kPath8, "Skip mode"), std::optional<DWORD>(3));
  EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, kPath8, "Error recelience mode"), std::optional<DWORD>(0));
  EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, kPath8, "Deblock strength (%)"), std::optional<DWORD>(100));
  EXPECT_EQ(ValueNames().size(), 9u);
}

// One unusable value does not fail the load. Brightness 40 becomes pending; Contrast 300 exceeds
// 255 and stays 128; the text for Deinterlace takes six bytes with its terminator and leaves the
// default 0; Skip mode has no value in the key and stays 3.
TEST_F(RegistryForms, PerValueLoadLeavesValuesPendingAndMissingOnesAlone) {
  RegWriteDword(HKEY_CURRENT_USER, kPath8, "Brightness", 40);
  RegWriteDword(HKEY_CURRENT_USER, kPath8, "Contrast", 300);  // outside the range
  RegWriteString(HKEY_CURRENT_USER, kPath8, "Deinterlace", "12345");  // read as its first four bytes
  Owned<DecoderSet> set;
  ASSERT_EQ(set->LoadFromRegistry(HKEY_CURRENT_USER, kPath, TRUE), S_OK);
  EXPECT_EQ(set->values.brightness, 128) << "not applied yet";
  EXPECT_EQ(Pending(set.set, kBrightness), 40);
  EXPECT_EQ(Pending(set.set, kContrast), 128);
  EXPECT_EQ(Pending(set.set, kSkipMode), 3);
  EXPECT_EQ(Pending(set.set, kDeinterlace), 0) << "a six-byte value does not fit four bytes";
  set->ApplyChanges(nullptr);
  EXPECT_EQ(set->values.brightness, 40);
}

TEST_F(RegistryForms, PerValueFormCarriesTexts) {
  Owned<TextSet> from;
  // The first letter is one UTF-16 unit but two UTF-8 bytes, so a copy without conversion would
  // show.
  Variant label(std::string_view("über"));
  Param(from.set, text::kLabel)->SetValue(label.Ptr(), TRUE);
  ASSERT_EQ(from->SaveToRegistry(HKEY_CURRENT_USER, kPath, TRUE), S_OK);
  EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, kPath8, "Label"), std::optional<std::string>("über"));
  EXPECT_FALSE(RegReadDword(HKEY_CURRENT_USER, kPath8, "Fixed")) << "read-only values are not saved";
  Owned<TextSet> to;
  ASSERT_EQ(to->LoadFromRegistry(HKEY_CURRENT_USER, kPath, TRUE), S_OK);
  ASSERT_EQ(to->ApplyChanges(nullptr), S_OK);
  EXPECT_EQ(std::u16string(to->values.label), u"über");
}

// Saves in a child process and loads here, through the registry files.
TEST_F(RegistryForms, ValuesSavedByOneProcessLoadInAnother) {
  for (BOOL perValue : {FALSE, TRUE}) {
    SCOPED_TRACE(perValue ? "per value" : "stream form");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child must not return into gtest. _exit ends it without running destructors, among them
    // that of registry_, which the parent still needs; the exit code is all it reports.
    if (child == 0) {
      DecoderSet* set = DecoderSet::Create();
      // Each round saves another skip mode, 2 and then 1, neither of them the default 3, so a
      // value left from the first round cannot pass for the second.
      VARIANT v = Int(VT_UI4, perValue ? 1 : 2);
      set->SetValue(&kSkipMode, &v);
      v = Int(VT_I4, 200);
      set->SetValue(&kContrast, &v);
      set->ApplyChanges(nullptr);
      HRESULT hr = set->SaveToRegistry(HKEY_CURRENT_USER, kPath, perValue);
      _exit(hr == S_OK ? 0 : 1);
    }
    int status = 0;
    // Waiting also sets the order: the child's save is finished before the load below starts.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    Owned<DecoderSet> set;
    ASSERT_EQ(set->LoadFromRegistry(HKEY_CURRENT_USER, kPath, perValue), S_OK);
    // Only the per-value form leaves its values pending.
    if (perValue) set->ApplyChanges(nullptr);
    EXPECT_EQ(set->values.skipMode, perValue ? 1u : 2u);
    EXPECT_EQ(set->values.contrast, 200);
  }
}

}  // namespace
}  // namespace moduleconfig_test
