/*
 * Exercises how two filter pins connect, refuse, fail and disconnect, and how pins and filters
 * answer queries. Pair builds an upstream and a downstream mock filter that write to one shared
 * call log, and the scripts passed to it decide what each pin offers, accepts, returns or throws.
 * A test fills the scripts first, then calls Connect or ReceiveConnection, and finally compares
 * the returned code, the state of both pins and the order of the logged hooks. The query tests at
 * the end also show which results the caller has to free or release.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/com/com_ptr.h"
#include "platform/com/task_mem.h"
#include "platform/dshow/errors.h"
#include "tests/dshow/call_log.h"
#include "tests/dshow/mock_filter.h"

namespace {

using dshow_test::CallLog;
using dshow_test::MockFilter;
using dshow_test::MockInputPin;
using dshow_test::MockOutputPin;
using dshow_test::PinScript;

// Sets major type, subtype and format type, so the result counts as a complete type, unlike the
// partial one built by hand further down. The format block is allocated but not filled in; the
// tests compare subtypes only.
CMediaType VideoType(const GUID& subtype) {
  CMediaType mt(MEDIATYPE_Video);
  mt.SetSubtype(&subtype);
  mt.SetFormatType(&FORMAT_VideoInfo);
  mt.AllocFormatBuffer(sizeof(VIDEOINFOHEADER));
  return mt;
}

// Upstream filter A with output pin, downstream filter B with input pin.
struct Pair {
  // Declared before the filters so that it is destroyed after them, since both are given its
  // address.
  CallLog log;
  ComPtr<MockFilter> a, b;
  // Borrowed pointers: Pair never releases them and uses them only while a and b are held.
  MockOutputPin* out = nullptr;
  MockInputPin* in = nullptr;

  // The scripts are taken by value and moved into the pins, so a test must finish editing a script
  // before it builds the Pair. One script can serve several Pairs.
  Pair(PinScript outScript, PinScript inScript) {
    a.Attach(MockFilter::Create("A", &log));
    b.Attach(MockFilter::Create("B", &log));
    out = a->AddOutput(u"Out", std::move(outScript));
    in = b->AddInput(u"In", std::move(inScript));
  }
  ~Pair() {
    // Stopping has to come first, because a pin of an active filter answers Disconnect with
    // VFW_E_NOT_STOPPED. Both pins are disconnected, because each drops only its own half of the
    // connection. On a pin that is already free this just gives S_FALSE.
    a->Stop();
    b->Stop();
    out->Disconnect();
    in->Disconnect();
  }
  void ExpectUnconnected() {
    EXPECT_FALSE(out->IsConnected());
    EXPECT_FALSE(in->IsConnected());
    // A non-null marker, so the check below proves that ConnectedTo clears the pointer itself when
    // it fails.
    IPin* peer = reinterpret_cast<IPin*>(1);
    EXPECT_EQ(out->ConnectedTo(&peer), VFW_E_NOT_CONNECTED);
    EXPECT_EQ(peer, nullptr);
  }
};

TEST(PinConnection, HooksRunInOrderOnBothPins) {
  PinScript offer;
  offer.offered.push_back(VideoType(MEDIASUBTYPE_YV12));
  // B's empty script offers nothing and restricts nothing, so the YV12 type from A's list is the
  // one agreed on.
  Pair p(offer, {});
  ASSERT_EQ(p.out->Connect(p.in, nullptr), S_OK);
  // A settles the type on its own side before B sees it. B then completes before A does, and
  // buffers are decided last, when both sides have agreed.
  std::vector<std::string> expected = {"A.CheckConnect",  "A.CheckMediaType", "A.SetMediaType",
                                       "B.CheckConnect",  "B.CheckMediaType", "B.SetMediaType",
                                       "B.CompleteConnect", "A.CompleteConnect", "A.DecideBufferSize"};
  EXPECT_EQ(p.log.Entries(), expected);
  EXPECT_EQ(p.out->GetConnected(), static_cast<IPin*>(p.in));
  EXPECT_EQ(p.in->GetConnected(), static_cast<IPin*>(p.out));
  EXPECT_EQ(*p.in->CurrentMediaType().Subtype(), MEDIASUBTYPE_YV12);
  EXPECT_NE(p.out->Allocator(), nullptr);
}

TEST(PinConnection, ReceiverTypesComeBeforeOwnAndMustMatchThePartialType) {
  PinScript outScript;
  outScript.offered = {VideoType(MEDIASUBTYPE_YUY2), VideoType(MEDIASUBTYPE_YV12)};
  PinScript inScript;
  inScript.offered = {VideoType(MEDIASUBTYPE_RGB32), VideoType(MEDIASUBTYPE_YV12)};
  // RGB32 is left out while both other subtypes are allowed, so which of YV12 and YUY2 wins
  // depends on the order of the candidates alone.
  inScript.accepted = {VideoType(MEDIASUBTYPE_YV12), VideoType(MEDIASUBTYPE_YUY2)};
  {
    // The receiver's RGB32 is refused by its own check, then its YV12 wins.
    Pair p(outScript, inScript);
    ASSERT_EQ(p.out->Connect(p.in, nullptr), S_OK);
    // Had A's own list been tried first, its leading YUY2 would have won, since B accepts that
    // too.
    EXPECT_EQ(*p.out->CurrentMediaType().Subtype(), MEDIASUBTYPE_YV12);
  }
  {
    // A partial type naming YUY2 skips every other candidate.
    Pair p(outScript, inScript);
    // No format type is set, which keeps the type partial: it filters the candidates instead of
    // being proposed itself. Neither of B's offers is YUY2, so the search goes on to A's own list
    // and finds it there.
    CMediaType partial(MEDIATYPE_Video);
    partial.SetSubtype(&MEDIASUBTYPE_YUY2);
    ASSERT_EQ(p.out->Connect(p.in, &partial), S_OK);
    EXPECT_EQ(*p.in->CurrentMediaType().Subtype(), MEDIASUBTYPE_YUY2);
  }
  {
    // A complete type is tried alone.
    Pair p(outScript, inScript);
    CMediaType complete = VideoType(MEDIASUBTYPE_RGB32);
    // B refuses RGB32, and there is no fallback to the YV12 both sides could use. The code also
    // differs from the one for a search through candidates that finds nothing.
    EXPECT_EQ(p.out->Connect(p.in, &complete), VFW_E_TYPE_NOT_ACCEPTED);
    p.ExpectUnconnected();
  }
}

struct RefusalCase {
  const char* name;
  HRESULT checkResult;  // the receiver's CheckMediaType answer
  HRESULT expected;     // what ReceiveConnection answers
};

class ReceiveConnectionRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(ReceiveConnectionRefusal, MapsTheTypeCheckAndLeavesThePinUnconnected) {
  PinScript inScript;
  inScript.results["CheckMediaType"] = GetParam().checkResult;
  Pair p({}, inScript);
  CMediaType mt = VideoType(MEDIASUBTYPE_YV12);
  // B is called directly, without a Connect on A, so the code seen is B's own answer and not one
  // that A has translated.
  EXPECT_EQ(p.in->ReceiveConnection(p.out, &mt), GetParam().expected);
  p.ExpectUnconnected();
  // A refused type still ends in BreakConnect, which lets the pin undo whatever its earlier hooks
  // set up.
  EXPECT_EQ(p.log.Entries().back(), "B.BreakConnect");
}

// Only S_OK means acceptance. S_FALSE and other success codes are refusals too, so a plain
// SUCCEEDED test on the answer would be wrong. E_FAIL and E_INVALIDARG are folded into the same
// refusal code, while E_OUTOFMEMORY reaches the caller unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReceiveConnectionRefusal,
    testing::Values(RefusalCase{"SFalse", S_FALSE, VFW_E_TYPE_NOT_ACCEPTED},
                    RefusalCase{"OtherSuccessCode", MakeHResult(0x00040001u), VFW_E_TYPE_NOT_ACCEPTED},
                    RefusalCase{"EFail", E_FAIL, VFW_E_TYPE_NOT_ACCEPTED},
                    RefusalCase{"EInvalidArg", E_INVALIDARG, VFW_E_TYPE_NOT_ACCEPTED},
                    RefusalCase{"OtherErrorPassesThrough", E_OUTOFMEMORY, E_OUTOFMEMORY}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PinConnection, NoAcceptableCandidateGivesNoAcceptableTypes) {
  PinScript inScript;
  // B would take YV12, but an accepted list is only a filter and does not add candidates to the
  // search.
  inScript.accepted = {VideoType(MEDIASUBTYPE_YV12)};
  Pair p({}, inScript);  // nobody offers a type
  EXPECT_EQ(p.out->Connect(p.in, nullptr), VFW_E_NO_ACCEPTABLE_TYPES);
  p.ExpectUnconnected();
}

TEST(PinConnection, ConnectedOrActivePinsRefuseNewConnections) {
  PinScript offer;
  offer.offered.push_back(VideoType(MEDIASUBTYPE_YV12));
  Pair p(offer, {});
  ASSERT_EQ(p.out->Connect(p.in, nullptr), S_OK);
  EXPECT_EQ(p.out->Connect(p.in, nullptr), VFW_E_ALREADY_CONNECTED);
  CMediaType mt = VideoType(MEDIASUBTYPE_YV12);
  EXPECT_EQ(p.in->ReceiveConnection(p.out, &mt), VFW_E_ALREADY_CONNECTED);

  // Only B is paused: the state that counts is that of the pin's own filter.
  ASSERT_EQ(p.b->Pause(), S_OK);
  EXPECT_EQ(p.in->Disconnect(), VFW_E_NOT_STOPPED);
  ASSERT_EQ(p.b->Stop(), S_OK);
  EXPECT_EQ(p.in->Disconnect(), S_OK);
  // S_FALSE tells that there was nothing left to disconnect, without being an error.
  EXPECT_EQ(p.in->Disconnect(), S_FALSE);

  // A's pin is still connected here although B's has let go, so its Disconnect below can first be
  // refused and then succeed.
  ASSERT_EQ(p.a->Pause(), S_OK);
  EXPECT_EQ(p.out->Disconnect(), VFW_E_NOT_STOPPED);
  ASSERT_EQ(p.a->Stop(), S_OK);
  EXPECT_EQ(p.out->Disconnect(), S_OK);

  // Both pins are free by now, so the active filter is the only ground left for refusing.
  ASSERT_EQ(p.b->Pause(), S_OK);
  EXPECT_EQ(p.in->ReceiveConnection(p.out, &mt), VFW_E_NOT_STOPPED);
  ASSERT_EQ(p.b->Stop(), S_OK);
}

// The hook name is the key into the script's results or throws, so it must match the name the mock
// pin looks up.
struct FailureCase {
  const char* name;
  bool upstream;       // the hook of A (else of B)
  const char* hook;
  bool throws;         // throw instead of returning E_FAIL
};

class ConnectionFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(ConnectionFailure, LeavesBothPinsUnconnected) {
  PinScript outScript, inScript;
  outScript.offered.push_back(VideoType(MEDIASUBTYPE_YV12));
  // A reference, so the failure is written into the script that Pair copies below.
  PinScript& failing = GetParam().upstream ? outScript : inScript;
  if (GetParam().throws) {
    failing.throws.insert(GetParam().hook);
  } else {
    failing.results[GetParam().hook] = E_FAIL;
  }
  Pair p(outScript, inScript);
  HRESULT hr = p.out->Connect(p.in, nullptr);
  // Only failure is required, not a given code, because the cases fail in different ways. For the
  // throwing cases this also shows that Connect turns an exception into an HRESULT.
  EXPECT_TRUE(FAILED(hr)) << DescribeHResult(hr);
  p.ExpectUnconnected();
  // A pin that took the connection broke it again.
  auto entries = p.log.Entries();
  // When B fails in CheckConnect, or A throws before B is asked, B never gets as far as
  // SetMediaType and owes no BreakConnect.
  bool bConnected = std::find(entries.begin(), entries.end(), "B.SetMediaType") != entries.end();
  if (bConnected) {
    EXPECT_NE(std::find(entries.begin(), entries.end(), "B.BreakConnect"), entries.end());
  }
  // A cleans up last, after anything B had to undo.
  EXPECT_EQ(entries.back(), "A.BreakConnect");
}

// The upstream CompleteConnect and DecideBufferSize cases fail after B has completed its half, so
// a connection the peer already holds must be taken back.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectionFailure,
    testing::Values(FailureCase{"UpstreamCompleteConnect", true, "CompleteConnect", false},
                    FailureCase{"UpstreamDecideBufferSize", true, "DecideBufferSize", false},
                    FailureCase{"DownstreamCompleteConnect", false, "CompleteConnect", false},
                    FailureCase{"DownstreamCheckConnect", false, "CheckConnect", false},
                    FailureCase{"UpstreamCompleteConnectThrows", true, "CompleteConnect", true},
                    FailureCase{"DownstreamCompleteConnectThrows", false, "CompleteConnect", true},
                    FailureCase{"DownstreamSetMediaTypeThrows", false, "SetMediaType", true},
                    FailureCase{"UpstreamCheckMediaTypeThrows", true, "CheckMediaType", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PinConnection, SameDirectionPinsDoNotConnect) {
  CallLog log;
  ComPtr<MockFilter> a, b;
  a.Attach(MockFilter::Create("A", &log));
  b.Attach(MockFilter::Create("B", &log));
  PinScript offer;
  // Both pins offer the same type, so a type mismatch cannot be what makes the connection fail.
  offer.offered.push_back(VideoType(MEDIASUBTYPE_YV12));
  MockOutputPin* out1 = a->AddOutput(u"Out", offer);
  MockOutputPin* out2 = b->AddOutput(u"Out", offer);
  EXPECT_TRUE(FAILED(out1->Connect(out2, nullptr)));
  EXPECT_FALSE(out1->IsConnected());
  EXPECT_FALSE(out2->IsConnected());
}

TEST(PinQueries, AnswerFromTheCurrentConnectionAndNames) {
  PinScript offer;
  offer.offered = {VideoType(MEDIASUBTYPE_YV12), VideoType(MEDIASUBTYPE_YUY2)};
  offer.accepted = {VideoType(MEDIASUBTYPE_YV12)};
  Pair p(offer, {});

  AM_MEDIA_TYPE mt;
  EXPECT_EQ(p.out->ConnectionMediaType(&mt), VFW_E_NOT_CONNECTED);
  EXPECT_EQ(p.out->QueryAccept(&offer.offered[0]), S_OK);
  // A refused type is answered with S_FALSE, which SUCCEEDED would count as success.
  EXPECT_EQ(p.out->QueryAccept(&offer.offered[1]), S_FALSE);

  ComPtr<IEnumMediaTypes> types;
  ASSERT_EQ(p.out->EnumMediaTypes(types.ReleaseAndGetAddressOf()), S_OK);
  AM_MEDIA_TYPE* got[3] = {};
  ULONG fetched = 0;
  // Three are asked for and two exist, hence S_FALSE with fetched at 2. YUY2 is listed although
  // the pin does not accept it: the enumerator reports the offers, not the accepted list.
  EXPECT_EQ(types->Next(3, got, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 2u);
  EXPECT_EQ(got[1]->subtype, MEDIASUBTYPE_YUY2);
  // The enumerator hands out allocated structures, so DeleteMediaType frees both the structure and
  // its format block. The mt on the stack further down needs only FreeMediaType, for the block.
  DeleteMediaType(got[0]);
  DeleteMediaType(got[1]);

  ASSERT_EQ(p.out->Connect(p.in, nullptr), S_OK);
  ASSERT_EQ(p.in->ConnectionMediaType(&mt), S_OK);
  EXPECT_EQ(mt.subtype, MEDIASUBTYPE_YV12);
  FreeMediaType(mt);

  char16_t* id = nullptr;
  ASSERT_EQ(p.out->QueryId(&id), S_OK);
  EXPECT_EQ(std::u16string(id), u"Out");
  // QueryId returns a string in task memory that belongs to the caller.
  CoTaskMemFree(id);
  PIN_INFO info;
  ASSERT_EQ(p.in->QueryPinInfo(&info), S_OK);
  EXPECT_EQ(info.dir, PINDIR_INPUT);
  EXPECT_EQ(info.pFilter, static_cast<IBaseFilter*>(p.b.Get()));
  // QueryPinInfo adds a reference to the filter it reports, and leaving it unreleased would keep B
  // alive after the Pair is gone.
  info.pFilter->Release();

  IPin* found = nullptr;
  ASSERT_EQ(p.b->FindPin(u"In", &found), S_OK);
  EXPECT_EQ(found, static_cast<IPin*>(p.in));
  found->Release();
  EXPECT_EQ(p.b->FindPin(u"Nope", &found), VFW_E_NOT_FOUND);
}

TEST(PinQueries, QualityNotifyGoesToTheSinkOrFails) {
  Pair p({}, {});
  Quality q;
  // Nothing is connected and no sink has been set, so this covers only the failing path.
  EXPECT_EQ(p.out->Notify(p.a.Get(), q), E_FAIL);
}

TEST(FilterPins, EnumeratorKeepsItsSnapshotUntilReset) {
  CallLog log;
  ComPtr<MockFilter> f;
  f.Attach(MockFilter::Create("F", &log));
  f->AddInput(u"In");
  ComPtr<IEnumPins> pins;
  ASSERT_EQ(f->EnumPins(pins.ReleaseAndGetAddressOf()), S_OK);
  // Added after the enumerator was made, so Next finds one pin until Reset takes a new snapshot
  // with both.
  f->AddOutput(u"Out");
  IPin* got[2] = {};
  ULONG n = 0;
  EXPECT_EQ(pins->Next(2, got, &n), S_FALSE);
  EXPECT_EQ(n, 1u);
  got[0]->Release();
  EXPECT_EQ(pins->Reset(), S_OK);
  EXPECT_EQ(pins->Next(2, got, &n), S_OK);
  EXPECT_EQ(n, 2u);
  got[0]->Release();
  got[1]->Release();
  // Both pins have been fetched, so there is none left to skip.
  EXPECT_EQ(pins->Skip(1), S_FALSE);
}

}  // namespace
