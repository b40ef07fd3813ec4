// What callers read and set through the decoders' IModuleConfig.

#include <gtest/gtest.h>

#include "moduleconfig/interfaces.h"
#include "outside/common/decoder_config.h"
#include "outside/common/tests/decoder_chain.h"
#include "outside/common/tests/decoder_test_support.h"

namespace {

using namespace outside_test;

// Uses EXPECT because a gtest ASSERT can't stand in a function that returns a value. A failed
// query is recorded and the caller still gets the pointer back.
ComPtr<IModuleConfig> ConfigOf(outside::COutsideDecoder* decoder) {
  ComPtr<IModuleConfig> config;
  EXPECT_EQ(decoder->QueryInterface(IID_IModuleConfig, config.ReleaseAndGetVoidAddress()), S_OK);
  return config;
}

// `record` is the parameter id under which that decoder hands out its record.
struct RecordCase {
  const char* name;
  bool h264;
  GUID record;
};
// gtest calls this to show the case by name in its messages instead of as raw bytes.
void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }

const RecordCase kRecords[] = {
    {"Caldrith", true, MakeGuid("{63DDB9C2-E601-42BB-BBFA-3376A2E017AF}")},
    {"Ostrevin", false, MakeGuid("{81A015E4-A01F-4745-9355-5731AD89BA5F}")},
};

class DecoderParameters : public testing::TestWithParam<RecordCase> {};

TEST_P(DecoderParameters, RecordAnswersSuccessWithANullAddress) {
  ComPtr<outside::COutsideDecoder> decoder;
  decoder.Attach(NewDecoder(GetParam().h264));
  ComPtr<IModuleConfig> config = ConfigOf(decoder.Get());
  VARIANT v;
  VariantInit(&v);
  // The VARIANT goes in as the integer 7, so the VT_BYREF and the null address seen afterwards can
  // only come from GetValue. The decoder is new and has been given no samples.
  v.vt = VT_INT;
  v.intVal = 7;
  ASSERT_EQ(config->GetValue(&GetParam().record, &v), S_OK);
  EXPECT_EQ(v.vt, VT_BYREF);
  EXPECT_EQ(v.byref, nullptr);
}

TEST_P(DecoderParameters, ViewLinkInterfaceIsAnswered) {
  ComPtr<outside::COutsideDecoder> decoder;
  decoder.Attach(NewDecoder(GetParam().h264));
  ComPtr<IUnknown> link;
  EXPECT_EQ(decoder->QueryInterface(MakeGuid("{08B81CB2-3380-4994-A4F3-F0B6E99747F4}"), link.ReleaseAndGetVoidAddress()),
            S_OK);
  EXPECT_NE(link.Get(), nullptr);
}

TEST_P(DecoderParameters, ErrorCountIsReadOnlyAndUnknownGuidsAreRefused) {
  ComPtr<outside::COutsideDecoder> decoder;
  decoder.Attach(NewDecoder(GetParam().h264));
  ComPtr<IModuleConfig> config = ConfigOf(decoder.Get());
  VARIANT v;
  VariantInit(&v);
  ASSERT_EQ(config->GetValue(&outside::kDecodingErrorsParam, &v), S_OK);
  EXPECT_EQ(v.vt, VT_INT);
  EXPECT_EQ(v.intVal, 0);
  ComPtr<IParamConfig> param;
  ASSERT_EQ(config->GetParamConfig(&outside::kDecodingErrorsParam, param.ReleaseAndGetAddressOf()), S_OK);
  // `v` still has the VT_INT type that GetValue gave it, so the refusal below is about writing
  // this parameter and not about a wrong type.
  v.intVal = 5;
  EXPECT_EQ(param->SetValue(&v, FALSE), E_ACCESSDENIED);
  const GUID unknown = MakeGuid("{00000001-0000-0000-0000-000000000000}");
  EXPECT_EQ(config->GetValue(&unknown, &v), E_INVALIDARG);
}

INSTANTIATE_TEST_SUITE_P(Decoders, DecoderParameters, testing::ValuesIn(kRecords),
                         [](const auto& info) { return std::string(info.param.name); });

// The values the comparison program sets on the H.264 decoder, read back.
TEST(CaldrithSettings, StoredValuesReadBackAfterApplyChanges) {
  const std::pair<GUID, int32_t> settings[] = {
      {MakeGuid("{9CF1A330-E72B-4A6D-BBE8-199595944546}"), 1}, {MakeGuid("{23E71B01-F642-4A66-8C90-9749A5C094A4}"), 2},
      {MakeGuid("{9CF1A333-E72B-4A6D-BBE8-199595944546}"), 0}, {MakeGuid("{8DE7DD1D-F577-4531-ABCD-F15BF5F0CCF7}"), 0},
      {MakeGuid("{9CF1A332-E72B-4A6D-BBE8-199595944546}"), 0}, {MakeGuid("{BA6DDF74-5F8A-4BDC-88BB-A2563314BC3E}"), 0},
  };
  ComPtr<outside::COutsideDecoder> decoder;
  decoder.Attach(NewDecoder(true));
  ComPtr<IModuleConfig> config = ConfigOf(decoder.Get());
  // Values other than the defaults first, so a read-back proves storage.
  for (int round = 0; round < 2; ++round) {
    for (const auto& [id, value] : settings) {
      ComPtr<IParamConfig> param;
      ASSERT_EQ(config->GetParamConfig(&id, param.ReleaseAndGetAddressOf()), S_OK);
      VARIANT v;
      VariantInit(&v);
      v.vt = VT_INT;
      // Round 0 stores 11, 12 and four times 10; round 1 stores 1, 2 and four times 0. Each
      // setting is thus seen to take two different values.
      v.intVal = round == 0 ? value + 10 : value;
      ASSERT_EQ(param->SetValue(&v, FALSE), S_OK);
    }
    VARIANT error;
    VariantInit(&error);
    // All six settings are stored before the one ApplyChanges and read back only after it, so a
    // setting that overwrote another would show.
    ASSERT_EQ(config->ApplyChanges(&error), S_OK);
    for (const auto& [id, value] : settings) {
      VARIANT v;
      VariantInit(&v);
      ASSERT_EQ(config->GetValue(&id, &v), S_OK);
      EXPECT_EQ(v.intVal, round == 0 ? value + 10 : value);
    }
  }
}

// A damaged stream: libavcodec's complaints are counted, the stream still
// ends, and no picture comes from nowhere.
TEST(DecodingErrors, DamagedPicturesAreCountedAndTheStreamStillEnds) {
  struct Case {
    const char* file;
    outside::VideoCodec codec;
  };
  for (const Case& c : {Case{"ves_mpeg2.m2v", outside::VideoCodec::Mpeg2}, Case{"es_h264.264", outside::VideoCodec::H264}}) {
    SCOPED_TRACE(c.file);
    auto samples = PacketSamples(c.file, 400000);
    // Overwrite the middle of every fifth picture's data.
    for (size_t i = 2; i < samples.size(); i += 5) {
      auto& b = samples[i].bytes;
      // For a sample of 900 bytes this replaces bytes 300 to 599. The pattern depends only on the
      // position, with byte 300 becoming 139, so each run damages the stream in the same way.
      for (size_t k = b.size() / 3; k < b.size() * 2 / 3; ++k) b[k] = uint8_t(k * 131 + 7);
    }
    // Taken before `samples` is moved into the chain, since its size can't be relied on
    // afterwards.
    const size_t count = samples.size();
    DecoderChain chain(InputTypeFor(c.file, c.codec, 400000), c.codec == outside::VideoCodec::H264, std::move(samples));
    ASSERT_EQ(chain.connected, S_OK);
    ASSERT_TRUE(chain.PlayToEnd());
    // Damaged pictures may be dropped, so the count has only an upper limit: one picture for each
    // sample.
    EXPECT_LE(chain.sink->SampleCount(), count);
    EXPECT_GT(chain.decoder->DecodingErrors(), 0u);
    VARIANT v;
    VariantInit(&v);
    ASSERT_EQ(ConfigOf(chain.decoder.Get())->GetValue(&outside::kDecodingErrorsParam, &v), S_OK);
    // The VARIANT carries a signed integer while the decoder counts unsigned, hence the cast. Both
    // are read after the stream ended, when the count no longer moves.
    EXPECT_EQ(uint32_t(v.intVal), chain.decoder->DecodingErrors());
  }
}

}  // namespace
