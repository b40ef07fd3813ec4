/*
 * Copies AVC picture records out of a running decoder so tests can compare them after playback.
 * The stream-level function hooks the chain's sink; each Receive looks up the record's address
 * through the decoder's IModuleConfig and copies what it points to before returning. Failed
 * lookups are reported through EXPECT and become empty copies, so playback goes on.
 */
#include "outside/caldrith/tests/record_capture.h"

#include <gtest/gtest.h>

#include "moduleconfig/interfaces.h"
#include "outside/common/tests/decoder_test_support.h"

namespace outside_test {

using namespace avc_records;

namespace {
constexpr int64_t kFrame = 400000;
}

AvcRecordCopy CopyAvcRecord(const AvcPictureInfo* r) {
  AvcRecordCopy c;
  c.address = r;
  if (!r) return c;
  c.available = r->available;
  c.interlace = r->interlace;
  c.width = r->width_mbs;
  c.height = r->height_mbs;
  // Widening before the multiply keeps the product out of 32-bit arithmetic; 120 by 68 macroblocks
  // gives 8160 entries.
  if (r->mbs) c.mbs.assign(r->mbs, r->mbs + size_t(r->width_mbs) * size_t(r->height_mbs));
  for (const AvcSliceInfo* s = r->slices; s; s = s->next) c.slices.push_back(s->record);
  c.sei.assign(r->sei, r->sei + r->sei_count);
  if (r->sps) c.sps.assign(r->sps, r->sps + kAvcSpsSlots);
  if (r->pps) c.pps.assign(r->pps, r->pps + kAvcPpsSlots);
  return c;
}

const void* RecordAddress(outside::COutsideDecoder* decoder, const GUID& param) {
  ComPtr<IModuleConfig> config;
  EXPECT_EQ(decoder->QueryInterface(IID_IModuleConfig, config.ReleaseAndGetVoidAddress()), S_OK);
  if (!config) return nullptr;
  VARIANT v;
  VariantInit(&v);
  EXPECT_EQ(config->GetValue(&param, &v), S_OK);
  EXPECT_EQ(v.vt, VT_BYREF);
  return v.vt == VT_BYREF ? v.byref : nullptr;
}

std::vector<AvcRecordCopy> AvcRecordsOf(const std::string& file) { return AvcRecordsOf(file, 1); }

std::vector<AvcRecordCopy> AvcRecordsOf(const std::string& file, size_t stride) {
  std::vector<AvcRecordCopy> records;
  DecoderChain chain(InputTypeFor(file, outside::VideoCodec::H264, kFrame), true, PacketSamples(file, kFrame));
  EXPECT_EQ(chain.connected, S_OK);
  if (chain.connected != S_OK) return records;
  outside::COutsideDecoder* decoder = chain.decoder.Get();
  chain.sink->onReceive = [&](IMediaSample*) {
    // Each Receive appends exactly one entry, so size() is the current picture's index: stride 3
    // copies pictures 0, 3 and 6. Stride must not be zero.
    if (records.size() % stride != 0) {
      records.emplace_back();
      return;
    }
    records.push_back(CopyAvcRecord(static_cast<const AvcPictureInfo*>(RecordAddress(decoder, kAvcRecordParam))));
  };
  EXPECT_TRUE(chain.PlayToEnd());
  // The callback refers to this function's locals, so it is removed before they go.
  chain.sink->onReceive = nullptr;
  return records;
}

}  // namespace outside_test
