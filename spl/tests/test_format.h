#pragma once
// A tiny unit format for driving the framework: a unit starts with the byte
// 'U' and a 16-bit big-endian length (the whole unit). Its stream consumes
// what a test asks for, or follows units across buffers through the tap.

#include <cstdint>
#include <memory>
#include <vector>

#include "spl/base_event_consumer.h"
#include "spl/base_event_parser.h"
#include "spl/base_header_simple.h"
#include "spl/base_parser_consumer.h"
#include "spl/base_parser_simple.h"
#include "spl/base_stream.h"
#include "spl/stream_state.h"

namespace spl_test {

constexpr uint8_t kUnitMark = 'U';

// Finder with the step, minimum tail and test size a case asks for; the
// default is the shape of most formats: step 1, tail 10, test size 3.
class UnitParser : public SPL::BaseParserSimple {
 public:
  UnitParser() : UnitParser(1, 10, 3) {}
  UnitParser(uint32_t step, uint32_t minimumTail, uint32_t testSize) : BaseParserSimple(step, minimumTail, testSize) {}

 protected:
  bool IsStartCode(const uint8_t* p) const override { return p[0] == kUnitMark; }
};

class UnitHeader : public SPL::BaseHeaderSimple {
 public:
  // Needs the mark and the two length bytes; fewer is truncated.
  bool Parse(const uint8_t* data, uint32_t size) override;
  uint32_t length = 0;
};

class UnitConsumer : public SPL::BaseParserConsumer {
 public:
  SPL::BaseEvent* CreateEvent(int64_t offset, const uint8_t* data, uint32_t size) override;
  bool IsIncomplete() const override { return incomplete_; }

 private:
  UnitHeader header_;
  SPL::BaseEventParser<UnitHeader> event_{&header_};
  bool incomplete_ = false;
};

enum E_UnitState : int32_t { UnitHeaderState = 0, UnitPayload = 1 };

// How a UnitStream answers each unit.
enum class Consume {
  Nothing,  // consumed 0
  One,      // consumed 1
  Whole,    // consumed = the unit's length, even past the data
  Tap,      // consumed = the part in this buffer; the rest through the tap
};

struct SeenUnit {
  int64_t offset;
  uint32_t length;
  bool first;
};

struct SeenData {
  int64_t offset;
  uint32_t size;
};

class UnitStream : public SPL::BaseStream, public SPL::BaseEventConsumer, public SPL::StreamState<E_UnitState> {
 public:
  bool OnEvent(SPL::BaseEvent* event, SPL::EventResult* result) override;
  bool OnData(int64_t offset, const uint8_t* data, uint32_t size, SPL::EventResult* result, bool first) override;
  void Reset() override { remaining_ = 0; }
  bool OnTrailingData(int64_t offset, const uint8_t* data, uint32_t size) override;
  void Flush() override { ++flushes; }

  // File offsets of the units seen, in order.
  std::vector<int64_t> Offsets() const;

  Consume policy = Consume::One;
  std::vector<SeenUnit> units;
  std::vector<SeenData> taps;
  std::vector<SeenData> trailing;
  int flushes = 0;

 private:
  uint32_t remaining_ = 0;
};

// Bytes with a unit of each given length at each given position, zeros
// elsewhere.
struct UnitAt {
  uint32_t position;
  uint32_t length;
};
std::vector<uint8_t> MakeUnits(uint32_t size, const std::vector<UnitAt>& units);

}  // namespace spl_test
