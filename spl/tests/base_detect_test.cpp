// A container's child lookup (BaseDetect::FindStream) answers the last two
// ids it found without its maps: every change of the maps (a detecting child
// added, a final stream announced, a child forgotten, detection ended, a
// late child converted) must show in the next answer for that same id.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "spl/base_relation.h"
#include "spl/pes/base_detect.h"
#include "spl/stream_id.h"

namespace {

using SPL::StreamID;

// Audio and video differ in the second argument alone. The two sub-streams share 0xBD there and
// differ only in the third, so a lookup that compared too little would mix them up.
const StreamID kAudio(0, 0xC0, 0, 0, false);
const StreamID kVideo(0, 0xE0, 0, 0, false);
const StreamID kSubStream80(0, 0xBD, 0x80, 0, false);
const StreamID kSubStream81(0, 0xBD, 0x81, 0, false);

// Base of the detector as well, so one FakeStream pointer can name either a detecting child or a
// final stream, and the tests tell them apart by address.
class FakeStream : public SPL::BaseRelation {
 public:
  explicit FakeStream(const StreamID& id) : id_(id) {}
  const StreamID& GetStreamID() const { return id_; }

 private:
  StreamID id_;
};

class FakeContainer;

// A detecting child whose format is known: it makes its final stream (if
// it has one) when asked.
class FakeDetector : public FakeStream {
 public:
  FakeDetector(const StreamID& id, FakeContainer& owner, FakeStream* final) : FakeStream(id), owner_(owner), final_(final) {}
  // This and the next two answers are constant: the format counts as known from the start, so no
  // payload has to be fed.
  bool IsFormatDetected(bool) { return true; }
  bool DetectAsPayloadGrows() { return true; }
  int32_t GetDetectedFormat() const { return 1; }
  bool CreateDetectedStream();

 private:
  FakeContainer& owner_;
  // Not owned. Null means the detector has no final stream to offer, and CreateDetectedStream then
  // returns false.
  FakeStream* final_;
};

// Makes two functions of the base callable from the tests and fills in its hooks with as little as
// the lookup needs.
class FakeContainer : public SPL::BaseDetect<FakeDetector, FakeStream> {
 public:
  using BaseDetect::ConvertIfDetected;
  using BaseDetect::ForgetStream;

 protected:
  void AdoptStream(FakeStream*) override {}
  void AnnounceNewStream() override {}
  // Only takes the stream out of the lookup. Nothing is deleted, as the streams are members of
  // Children.
  void ReleaseStream(FakeStream* stream) override { ForgetStream(stream); }
};

// Defined down here because it needs the complete FakeContainer. The final stream gets into the
// maps through OnNewStream, while the container is still inside the call that asked for it.
bool FakeDetector::CreateDetectedStream() {
  if (!final_) return false;
  owner_.OnNewStream(final_);
  return true;
}

// The container is declared first, so it is built before the detectors that refer to it and
// destroyed after them.
struct Children {
  FakeContainer container;
  FakeStream audio{kAudio};
  FakeStream video{kVideo};
  FakeStream subStream80{kSubStream80};
  FakeStream subStream81{kSubStream81};
  FakeDetector audioDetector{kAudio, container, &audio};
  // Has the same id as audioDetector, so adding it must replace that one in the lookup.
  FakeDetector laterAudioDetector{kAudio, container, nullptr};
  FakeDetector videoDetector{kVideo, container, nullptr};
};

// Each case looks kAudio up, changes the maps and looks it up again; an answer remembered from
// before the change would show as the wrong pointer.
TEST(BaseDetect, TheLastIdFoundFollowsEveryChangeOfTheMaps) {
  struct Case {
    const char* name;
    std::function<void(Children&)> before;  // what the container holds when kAudio is first looked up
    std::function<void(Children&)> change;
    // A function rather than a pointer, since the children it names exist only once the loop has
    // built them for the case.
    std::function<FakeStream*(Children&)> expected;  // FindStream(kAudio) after the change
  };
  const Case cases[] = {
      {"a detecting child added for an id not found", [](Children&) {},
       [](Children& c) { c.container.AddStream(&c.audioDetector); },
       [](Children& c) -> FakeStream* { return &c.audioDetector; }},
      {"a detecting child replaced under its stream id", [](Children& c) { c.container.AddStream(&c.audioDetector); },
       [](Children& c) { c.container.AddStream(&c.laterAudioDetector); },
       [](Children& c) -> FakeStream* { return &c.laterAudioDetector; }},
      {"a final stream announced over the detecting child", [](Children& c) { c.container.AddStream(&c.audioDetector); },
       [](Children& c) { c.container.OnNewStream(&c.audio); }, [](Children& c) -> FakeStream* { return &c.audio; }},
      {"the final stream forgotten", [](Children& c) { c.container.OnNewStream(&c.audio); },
       [](Children& c) { c.container.ForgetStream(&c.audio); }, [](Children&) -> FakeStream* { return nullptr; }},
      {"the detecting child forgotten", [](Children& c) { c.container.AddStream(&c.audioDetector); },
       [](Children& c) { c.container.ForgetStream(&c.audioDetector); },
       [](Children&) -> FakeStream* { return nullptr; }},
      {"detection ended", [](Children& c) { c.container.AddStream(&c.audioDetector); },
       [](Children& c) { c.container.ResetDetection(); }, [](Children& c) -> FakeStream* { return &c.audio; }},
      {"a late child converted",
       [](Children& c) {
         // Set before the child is added, so that the child is still a detecting one when the
         // change converts it.
         c.container.SetLateDetection(true);
         c.container.AddStream(&c.audioDetector);
       },
       [](Children& c) { EXPECT_TRUE(c.container.ConvertIfDetected(&c.audioDetector)); },
       [](Children& c) -> FakeStream* { return &c.audio; }},
      {"another id looked up in between", [](Children& c) { c.container.AddStream(&c.audioDetector); },
       [](Children& c) {
         c.container.AddStream(&c.videoDetector);
         // Makes kVideo the last id found and kAudio the older of the two, so the lookups after
         // the change ask for the older one.
         EXPECT_EQ(c.container.FindStream(kVideo), &c.videoDetector);
       },
       [](Children& c) -> FakeStream* { return &c.audioDetector; }},
      {"the other of two ids taking turns gets its final stream",
       [](Children& c) {
         c.container.AddStream(&c.audioDetector);
         c.container.AddStream(&c.videoDetector);
         // The loop looks kAudio up after this, which leaves kVideo as the older id when the
         // change starts.
         c.container.FindStream(kVideo);
       },
       [](Children& c) {
         EXPECT_EQ(c.container.FindStream(kVideo), &c.videoDetector);
         // Replaces the video child right after its id was found, so the next lookup must give the
         // final stream and not the detector.
         c.container.OnNewStream(&c.video);
         EXPECT_EQ(c.container.FindStream(kVideo), &c.video);
       },
       [](Children& c) -> FakeStream* { return &c.audioDetector; }},
      {"sub-streams of one stream id looked up in between", [](Children& c) { c.container.OnNewStream(&c.audio); },
       [](Children& c) {
         // With two ids remembered, the lookups below go 0x80, 0x81, then audio, which pushes out
         // 0x80. Asking for 0x80 again then meets 0x81 as the older one, with the same stream id
         // but another sub-stream.
         c.container.OnNewStream(&c.subStream80);
         c.container.OnNewStream(&c.subStream81);
         EXPECT_EQ(c.container.FindStream(kSubStream80), &c.subStream80);
         EXPECT_EQ(c.container.FindStream(kSubStream81), &c.subStream81);
         // The older of the two last ids found is the other sub-stream.
         EXPECT_EQ(c.container.FindStream(kAudio), &c.audio);
         EXPECT_EQ(c.container.FindStream(kSubStream80), &c.subStream80);
       },
       [](Children& c) -> FakeStream* { return &c.audio; }},
  };
  for (const Case& k : cases) {
    // Fresh for each case, so neither maps nor remembered ids carry over from the one before.
    Children c;
    k.before(c);
    // Twice: the second answer comes from the last id found.
    const FakeStream* first = c.container.FindStream(kAudio);
    // Compared with the first answer, not a fixed one: in the first case both are null, as nothing
    // has been added yet.
    EXPECT_EQ(c.container.FindStream(kAudio), first) << k.name;
    k.change(c);
    // The first lookup after the change catches a stale answer; the second checks what that lookup
    // itself left remembered.
    EXPECT_EQ(c.container.FindStream(kAudio), k.expected(c)) << k.name;
    EXPECT_EQ(c.container.FindStream(kAudio), k.expected(c)) << k.name;
  }
}

}  // namespace
