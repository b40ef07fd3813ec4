/*
 * Checks two independent things: how linked BaseRelation objects are released, and how StreamID
 * values are ordered and classified. The release tests build small trees of nodes that write their
 * name to a log when destroyed, then compare the log after Release with the expected order. They
 * mix nodes made by new with local ones, because Release deletes the former and only unlinks the
 * latter. The StreamID tests are tables of cases chosen at the edges of each id range.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "spl/base_relation.h"
#include "spl/stream_id.h"

namespace {

using SPL::BaseRelation;
using SPL::StreamID;

// Records its destruction in a shared log.
class Node : public BaseRelation {
 public:
  // The log is only borrowed, so each test declares it before its nodes. Local nodes still write
  // to it when the test's scope ends, after the last comparison.
  Node(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
  ~Node() override { log_->push_back(name_); }

 private:
  std::string name_;
  std::vector<std::string>* log_;
};

// A node that holds another node as a member.
class Holder : public BaseRelation {
 public:
  // Has no log entry of its own: when a holder is destroyed, only the name of its member appears.
  explicit Holder(std::vector<std::string>* log) : member("member", log) {}
  Node member;
};

TEST(BaseRelation, ReleaseDeletesHeapChildrenLastAddedFirstThenItself) {
  std::vector<std::string> log;
  Node* container = new Node("container", &log);
  // No test code deletes the children: once added, they are destroyed by the release of their
  // container.
  for (const char* name : {"first", "second", "third"}) container->AddChild(new Node(name, &log));
  container->Release();
  EXPECT_EQ(log, (std::vector<std::string>{"third", "second", "first", "container"}));
}

TEST(BaseRelation, HeapFlagMarksOnlyObjectsMadeByNew) {
  std::vector<std::string> log;
  Node local("local", &log);
  EXPECT_FALSE(local.IsOnHeap());
  Holder* holder = new Holder(&log);
  EXPECT_TRUE(holder->IsOnHeap());
  // The member lies inside a block from new but was not itself allocated by new. If it were
  // flagged as on the heap, a release would try to delete the middle of that block.
  EXPECT_FALSE(holder->member.IsOnHeap());
  Node afterwards("afterwards", &log);
  EXPECT_FALSE(afterwards.IsOnHeap()) << "the claim of the last block is not left behind";
  holder->Release();
  EXPECT_EQ(log, (std::vector<std::string>{"member"}));
}

TEST(BaseRelation, ReleasedMemberStaysAliveAndUnlinked) {
  std::vector<std::string> log;
  Node parent("parent", &log);
  Node child("child", &log);
  Node* grandchild = new Node("grandchild", &log);
  parent.AddChild(&child);
  child.AddChild(grandchild);
  // The child is a local object, so its release deletes the grandchild, which came from new, but
  // not the child itself.
  child.Release();
  EXPECT_EQ(log, (std::vector<std::string>{"grandchild"}));
  // The parent no longer holds the child: releasing it touches nothing.
  parent.Release();
  EXPECT_EQ(log, (std::vector<std::string>{"grandchild"}));
}

TEST(BaseRelation, AddingAChildTwiceKeepsOneLink) {
  std::vector<std::string> log;
  Node parent("parent", &log);
  Node* child = new Node("child", &log);
  parent.AddChild(child);
  // With a second link, the release of the parent would reach the child again after it was
  // deleted. The single log entry shows that there was one.
  parent.AddChild(child);
  parent.Release();
  EXPECT_EQ(log, (std::vector<std::string>{"child"}));
}

TEST(BaseRelation, ChildSharedByTwoParentsLeavesNoDanglingLink) {
  std::vector<std::string> log;
  Node* a = new Node("a", &log);
  Node* b = new Node("b", &log);
  Node* shared = new Node("shared", &log);
  a->AddChild(shared);
  b->AddChild(shared);
  // Links are not counted as shared ownership: the first parent released deletes the child, even
  // though the other still lists it. The deleted child must therefore remove itself from the
  // second parent as well.
  a->Release();
  b->Release();  // would touch the deleted child if it were still listed
  EXPECT_EQ(log, (std::vector<std::string>{"shared", "a", "b"}));
}

struct OrderCase {
  const char* name;
  StreamID left;
  StreamID right;
  bool less;
};

class StreamIdOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(StreamIdOrder, Compares) { EXPECT_EQ(GetParam().left < GetParam().right, GetParam().less); }

// Transport stream ids compare by PID alone, so program 9 with PID 0x100 sorts before program 1
// with PID 0x200, and equal PIDs are not less even if the programs differ. Other ids compare by
// program, stream id and sub-stream id in turn. The unsigned case would fail with signed bytes,
// where 0xFF is -1 and sorts before 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, StreamIdOrder,
    testing::Values(OrderCase{"TsByPidWhateverTheProgram", {9, 0, 0, 0x100, true}, {1, 0, 0, 0x200, true}, true},
                    OrderCase{"TsSamePid", {1, 0xE0, 0, 0x100, true}, {2, 0xC0, 0, 0x100, true}, false},
                    OrderCase{"ProgramFirst", {1, 0xE0, 0, 0, false}, {2, 0xC0, 0, 0, false}, true},
                    OrderCase{"ThenStreamId", {1, 0xC0, 0, 0, false}, {1, 0xE0, 0, 0, false}, true},
                    OrderCase{"ThenSubStreamId", {0, 0xBD, 0x80, 0, false}, {0, 0xBD, 0x81, 0, false}, true},
                    OrderCase{"Unsigned", {0, 0x01, 0, 0, false}, {0, 0xFF, 0, 0, false}, true},
                    OrderCase{"Equal", {0, 0xBD, 0x80, 0, false}, {0, 0xBD, 0x80, 0, false}, false}),
    [](const auto& info) { return info.param.name; });

struct ClassCase {
  uint8_t id;
  bool video, audio, private1, padding, private2;
};

class StreamIdClasses : public testing::TestWithParam<ClassCase> {};

TEST_P(StreamIdClasses, Classify) {
  const ClassCase& c = GetParam();
  const StreamID id(0, c.id, 0, 0, false);
  EXPECT_EQ(SPL::IsVideoStream(id), c.video);
  EXPECT_EQ(SPL::IsAudioStream(id), c.audio);
  EXPECT_EQ(SPL::IsPrivateStream1(id), c.private1);
  EXPECT_EQ(SPL::IsPaddingStream(id), c.padding);
  EXPECT_EQ(SPL::IsPrivateStream2(id), c.private2);
}

// The ids are the first and last of each range: 0xC0 to 0xDF for audio and 0xE0 to 0xEF for video.
// Their neighbours 0xBC and 0xF0 belong to no class.
INSTANTIATE_TEST_SUITE_P(Cases, StreamIdClasses,
                         testing::Values(ClassCase{0xBC, 0, 0, 0, 0, 0}, ClassCase{0xBD, 0, 0, 1, 0, 0},
                                         ClassCase{0xBE, 0, 0, 0, 1, 0}, ClassCase{0xBF, 0, 0, 0, 0, 1},
                                         ClassCase{0xC0, 0, 1, 0, 0, 0}, ClassCase{0xDF, 0, 1, 0, 0, 0},
                                         ClassCase{0xE0, 1, 0, 0, 0, 0}, ClassCase{0xEF, 1, 0, 0, 0, 0},
                                         ClassCase{0xF0, 0, 0, 0, 0, 0}),
                         [](const auto& info) {
                           char name[8];
                           // Test names may hold only letters, digits and underscores, so the id
                           // is written as plain hex, such as IdBD. That takes five bytes with the
                           // terminator.
                           std::snprintf(name, sizeof name, "Id%02X", info.param.id);
                           return std::string(name);
                         });

// Checks the edges of the ranges: 0x80 to 0x9F for audio, 0xA0 to 0xBF for LPCM and 0x20 to 0x3F
// for sub-pictures.
TEST(StreamId, SubStreamClassesOfPrivateStream1) {
  EXPECT_TRUE(SPL::IsSubStreamAudio(0x80));
  EXPECT_TRUE(SPL::IsSubStreamAudio(0x9F));
  EXPECT_FALSE(SPL::IsSubStreamAudio(0xA0));
  EXPECT_TRUE(SPL::IsSubStreamLPCM(0xA0));
  EXPECT_TRUE(SPL::IsSubStreamLPCM(0xBF));
  EXPECT_TRUE(SPL::IsSubStreamSubPicture(0x20));
  EXPECT_TRUE(SPL::IsSubStreamSubPicture(0x3F));
  EXPECT_FALSE(SPL::IsSubStreamSubPicture(0x40));
}

}  // namespace
