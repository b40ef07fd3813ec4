// The demultiplexer's parameter set through IModuleConfig: the seventeen
// parameters with their defaults, read-only values refused, the switches
// applied into the record, the saved image's version.

#include <gtest/gtest.h>

#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/com/memory_stream.h"
#include "tests/support/variant_of.h"
#include "mp4demux/mp4_demuxer_params.h"

namespace mp4demux {
namespace {

using namespace demux_params;

// Stands for the filter that embeds the set.
class Owner : public IUnknown {
 public:
  HRESULT QueryInterface(REFIID, void** ppv) override {
    if (ppv) *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  // Only counts and never deletes: the tests hold their owners as members or locals.
  ULONG Release() override { return --refs; }
  ULONG refs = 1;
};

// The order of the members matters: params takes the addresses of owner and record, so both are
// declared before it and destroyed after it. Each test gets a fresh fixture.
struct ParamsFixture : ::testing::Test {
  Owner owner;
  tagMP4DemuxerParams record{};
  CMP4DemuxerParams params{&owner, nullptr, &record};

  int32_t Value(const GUID& id, BOOL committed = TRUE) {
    IParamConfig* p = nullptr;
    EXPECT_EQ(params.GetParamConfig(&id, &p), S_OK);
    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(p->GetValue(&v, committed), S_OK);
    p->Release();
    // A VT_UI1 variant carries its value in one byte, so it is read through bVal and not through
    // the wider lVal. bVal is unsigned: a byte of 255 comes out as 255, not -1.
    const int32_t value = v.vt == VT_UI1 ? v.bVal : v.lVal;
    VariantClear(&v);
    return value;
  }
};

TEST_F(ParamsFixture, ListsSeventeenParametersWithTheirDefaults) {
  int32_t count = 0;
  // The null array asks for the count alone; the second call fills an array of that size.
  ASSERT_TRUE(SUCCEEDED(params.GetParamIDs(&count, nullptr)));
  ASSERT_EQ(count, 17);
  std::vector<GUID> ids(static_cast<size_t>(count));
  ASSERT_EQ(params.GetParamIDs(&count, ids.data()), S_OK);
  const GUID order[] = {kFieldRate,           kAnnexB,           kAdts,
                        kVideoTrackID,        kAudioTrackID,     kODProfileLevel,
                        kSceneProfileLevel,   kAudioProfileLevel, kVisualProfileLevel,
                        kVideoBufferSizeDB,   kVideoMaxBitrate,  kVideoAverageBitrate,
                        kAudioBufferSizeDB,   kAudioMaxBitrate,  kAudioAverageBitrate,
                        kODBufferSizeDB,      kBIFSConfig};
  for (size_t i = 0; i < ids.size(); ++i) {
    EXPECT_EQ(ids[i], order[i]) << i;
    // Index 0 is kFieldRate, the one parameter that starts at 1.
    EXPECT_EQ(Value(ids[i]), i == 0 ? 1 : 0) << i;
  }
  // The default is in the record itself too, with no ApplyChanges call before it.
  EXPECT_EQ(record.fieldRate, 1);
}

TEST_F(ParamsFixture, RefusesToSetAReadOnlyValue) {
  // 9 differs from the record's 0, so a write that got through would show in the last check.
  const VARIANT v = test_support::VariantOf(VT_UI1, 9);
  IParamConfig* p = nullptr;
  ASSERT_EQ(params.GetParamConfig(&kVideoTrackID, &p), S_OK);
  EXPECT_EQ(p->SetValue(&v, TRUE), E_ACCESSDENIED);
  p->Release();
  EXPECT_EQ(record.videoTrackID, 0);
}

// A parse writes the record; the read-only values report it.
TEST_F(ParamsFixture, ReportsWhatTheParseWroteIntoTheRecord) {
  // Written straight into the record, past SetValue and ApplyChanges. The values must follow it
  // both for a committed read and, with FALSE, for an uncommitted one.
  record.videoTrackID = 1;
  record.audioTrackID = 2;
  record.visualProfileLevel = 255;
  EXPECT_EQ(Value(kVideoTrackID), 1);
  EXPECT_EQ(Value(kAudioTrackID, FALSE), 2);
  EXPECT_EQ(Value(kVisualProfileLevel), 255);
}

TEST_F(ParamsFixture, AppliesTheSwitchesIntoTheRecord) {
  const VARIANT on = test_support::VariantOf(VT_I4, 1);
  ASSERT_EQ(params.SetValue(&kAdts, &on), S_OK);
  ASSERT_EQ(params.SetValue(&kAnnexB, &on), S_OK);
  EXPECT_EQ(record.adts, 0);  // pending until applied
  ASSERT_EQ(params.ApplyChanges(nullptr), S_OK);
  EXPECT_EQ(record.adts, 1);
  EXPECT_EQ(record.annexB, 1);
  // Applying the two changed switches leaves the third at its default.
  EXPECT_EQ(record.fieldRate, 1);
}

std::vector<uint8_t> SaveOf(IPersistStream& set) {
  ComPtr<IStream> s;
  CreateMemoryStream(s.ReleaseAndGetAddressOf());
  EXPECT_EQ(set.Save(s.Get(), TRUE), S_OK);
  // The cast relies on CreateMemoryStream making a CMemoryStream, whose Bytes gives the written
  // image.
  return static_cast<CMemoryStream*>(s.Get())->Bytes();
}

HRESULT LoadOf(IPersistStream& set, std::vector<uint8_t> image) {
  ComPtr<IStream> s;
  CreateMemoryStream(s.ReleaseAndGetAddressOf(), std::move(image));
  return set.Load(s.Get());
}

// The switches travel in the saved image; an image of another version
// (its number right after the 16-byte tag) is refused whole.
TEST_F(ParamsFixture, ReadsBackItsOwnImagesAndNoOtherVersion) {
  const VARIANT on = test_support::VariantOf(VT_I4, 1);
  ASSERT_EQ(params.SetValue(&kAdts, &on), S_OK);
  ASSERT_EQ(params.ApplyChanges(nullptr), S_OK);
  const std::vector<uint8_t> image = SaveOf(params);
  // Stops the test before image[16] could be read out of range.
  ASSERT_GT(image.size(), 20u);
  EXPECT_EQ(image[16], kMP4DemuxerParamsVersion);

  // Declared ahead of the two sets that point to it, so it is destroyed after them.
  Owner otherOwner;
  tagMP4DemuxerParams copied{};
  CMP4DemuxerParams copy(&otherOwner, nullptr, &copied);
  ASSERT_EQ(LoadOf(copy, image), S_OK);
  EXPECT_EQ(copied.adts, 1);

  std::vector<uint8_t> older = image;
  // Only this byte differs from the image that loaded above, so the refusal comes from the version
  // alone.
  older[16] = 1;
  tagMP4DemuxerParams refused{};
  CMP4DemuxerParams old(&otherOwner, nullptr, &refused);
  EXPECT_EQ(LoadOf(old, older), E_FAIL);
  // The image carries adts = 1; a 0 here shows that nothing of it was applied before the load
  // failed.
  EXPECT_EQ(refused.adts, 0);
  EXPECT_EQ(refused.fieldRate, 1);
}

}  // namespace
}  // namespace mp4demux
