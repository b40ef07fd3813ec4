#include "spl/base_parser_simple.h"

#include <algorithm>

namespace SPL {

BaseParserSimple::BaseParserSimple(uint32_t step, uint32_t minimumTail, uint32_t testSize)
    : minimumTail_(std::max(minimumTail, step)), step_(step) {
  // The search resumes step bytes after a unit start, which must stay inside
  // the data; so the step never exceeds what a reported unit has.
  testSize_ = testSize == 0 ? minimumTail_ + 1 : std::clamp(testSize, std::max(step, 1u), minimumTail_ + 1);
}

void BaseParserSimple::SetData(const uint8_t* data, uint32_t size) {
  data_ = data;
  size_ = data ? size : 0;
  position_ = 0;
}

void BaseParserSimple::Reset() {
  data_ = nullptr;
  size_ = 0;
  position_ = 0;
  endOfInput_ = false;
}

const uint8_t* BaseParserSimple::FindNext() {
  // Bytes a tested position needs in front of it.
  const uint32_t need = GetNeededTail();
  if (size_ - position_ < need) {
    if (endOfInput_) position_ = size_;
    return nullptr;
  }
  const uint8_t* p = Scan(data_ + position_, data_ + size_ - need);
  if (p) {
    position_ = static_cast<uint32_t>(p - data_) + step_;
    return p;
  }
  // The last bytes stay unsearched for the next call, unless the input ends.
  position_ = endOfInput_ ? size_ : size_ - minimumTail_;
  return nullptr;
}

const uint8_t* BaseParserSimple::Scan(const uint8_t* from, const uint8_t* last) const {
  for (const uint8_t* p = from; p <= last; ++p) {
    if (IsStartCode(p)) return p;
  }
  return nullptr;
}

}  // namespace SPL
