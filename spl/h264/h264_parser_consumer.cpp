/*
 * Picks a parser by the type in the low five bits of the NAL header byte, and returns a member
 * event for a unit that parsed. CreateEvent takes data from a start code on and may have to find
 * the unit's end; CreateEventNALU takes a unit already cut to size. Parameter sets go into sets_,
 * and later slices, PPS and SEI are read with them. After a null from CreateEvent, incomplete_
 * tells whether more data could still give an event.
 */
#include "spl/h264/h264_parser_consumer.h"

namespace SPL_H264 {

// The range is passed on as given: from CreateEvent it runs from the start code to the end of the
// data, not to the end of the unit.
SPL::BaseEvent* H264ParserConsumer::Announce(SPL::BaseEvent& event, int64_t offset, const uint8_t* data,
                                             uint32_t size) {
  event.Set(offset, data, size, false);
  return &event;
}

// A result of 0 can only mean "wait": callers come here with a nonzero unit type, so the first
// byte is not zero and no end can be found at nal itself.
uint32_t H264ParserConsumer::WholeUnit(const uint8_t* nal, uint32_t size) {
  if (const uint8_t* end = FindNalEnd(nal, size)) return static_cast<uint32_t>(end - nal);
  if (IsEndOfInput()) return size;
  incomplete_ = true;
  return 0;
}

SPL::BaseEvent* H264ParserConsumer::CreateEvent(int64_t offset, const uint8_t* data, uint32_t size) {
  incomplete_ = false;
  const uint32_t startCode = StartCodeLength(data, size);
  // At least the NAL header byte must follow the start code, as nal[0] is read below.
  if (startCode == 0 || size <= startCode) return nullptr;
  const uint8_t* nal = data + startCode;
  const uint32_t left = size - startCode;
  const auto withStartCode = [startCode](H264NalHeader& header) {
    header.start_code_length = static_cast<uint8_t>(startCode);
  };

  switch (nal[0] & 0x1F) {
    case NalSlice:
    case NalSliceIdr:
      // Slices are read over the rest of the data: the reader stops at the
      // next start code, and a header cut by the end of the data is waited for.
      if (!slice_.ParseNal(nal, left, sets_)) {
        // Only a header cut off by the end of the data is worth another try; one that is invalid
        // for other reasons is passed over.
        incomplete_ = slice_.IsTruncated();
        return nullptr;
      }
      withStartCode(slice_);
      // The looked-up PPS is used without a null check, so this depends on ParseNal accepting a
      // slice only when its PPS is in sets_.
      sets_.Activate(sets_.GetPictParSet(slice_.pic_parameter_set_id)->seq_parameter_set_id);
      return Announce(sliceEvent_, offset, data, size);
    case NalSeqParSet: {
      const uint32_t unit = WholeUnit(nal, left);
      if (unit == 0) return nullptr;
      // The event carries the stored copy, which later slices are read with.
      H264HdrSeqParSet* stored = sets_.StoreRepeat(nal, unit, static_cast<uint8_t>(startCode));
      if (!stored) {
        if (!seqParSet_.ParseNal(nal, unit)) return nullptr;
        // Set before storing, because StoreRepeat compares the length held in the stored copy.
        withStartCode(seqParSet_);
        stored = sets_.Store(seqParSet_, nal, unit);
      }
      // A failed store sets a null header here, but then the event is not returned.
      seqParSetEvent_.SetHeader(stored);
      return stored ? Announce(seqParSetEvent_, offset, data, size) : nullptr;
    }
    case NalPictParSet: {
      const uint32_t unit = WholeUnit(nal, left);
      if (unit == 0) return nullptr;
      H264HdrPictParSet* stored = sets_.StorePictRepeat(nal, unit, static_cast<uint8_t>(startCode));
      if (!stored) {
        uint32_t spsId = 0;
        // Reading a PPS takes its SPS as an argument, so the SPS id is peeked from the unit first.
        const H264HdrSeqParSet* sps =
            H264HdrPictParSet::PeekSeqParameterSetId(nal, unit, &spsId) ? sets_.GetSeqParSet(spsId) : nullptr;
        if (!pictParSet_.ParseNal(nal, unit, sps)) return nullptr;
        withStartCode(pictParSet_);
        stored = sets_.Store(pictParSet_, nal, unit);
      }
      pictParSetEvent_.SetHeader(stored);
      return stored ? Announce(pictParSetEvent_, offset, data, size) : nullptr;
    }
    case NalSei: {
      // SEI messages are read once a sequence parameter set is known.
      if (!sets_.GetActiveSeqParSet()) return nullptr;
      const uint32_t unit = WholeUnit(nal, left);
      if (unit == 0 || !sei_.ParseNal(nal, unit, sets_)) return nullptr;
      withStartCode(sei_);
      return Announce(seiEvent_, offset, data, size);
    }
    case NalAccessUnitDelimiter:
      // The delimiter needs one byte after its NAL header byte: 5 bytes with a four-byte start
      // code leave 1, so more data is awaited unless the input ends.
      if (left < 2 && !IsEndOfInput()) {
        incomplete_ = true;
        return nullptr;
      }
      if (!accessUD_.ParseNal(nal, left)) return nullptr;
      withStartCode(accessUD_);
      return Announce(accessUDEvent_, offset, data, size);
    case NalFiller:
      if (!filler_.ParseNal(nal, left)) return nullptr;
      withStartCode(filler_);
      return Announce(fillerEvent_, offset, data, size);
    default:
      return nullptr;
  }
}

// Parses into slice_ but does not activate its SPS: a unit dropped before it is whole then leaves
// the active SPS as it was.
bool H264ParserConsumer::ReadSliceFront(const uint8_t* nal, uint32_t size) {
  // Bytes past the header's end the front must still hold: room for what
  // the readers load ahead, and for emulation-prevention bytes, which the
  // header's bit position does not count (at most one per two bytes).
  constexpr uint64_t kMarginBytes = 64;
  incomplete_ = false;
  if (!nal || size <= kMarginBytes) return false;
  const uint32_t type = nal[0] & 0x1F;
  if (type != NalSlice && type != NalSliceIdr) return false;
  if (!slice_.ParseNal(nal, size, sets_)) return false;
  // Counts the NAL header byte, the header's bytes doubled, and the margin. With a 256-byte front,
  // 95 header bytes pass (1 + 190 + 64 = 255) and 96 do not (257).
  return 1 + 2 * ((slice_.slice_data_bit + 7) / 8) + kMarginBytes <= size;
}

SPL::BaseEvent* H264ParserConsumer::SliceEventOfFront(int64_t offset, const uint8_t* nal, uint32_t size) {
  incomplete_ = false;
  // Uses what ReadSliceFront left in slice_, so that call must have returned true for this same
  // unit.
  sets_.Activate(sets_.GetPictParSet(slice_.pic_parameter_set_id)->seq_parameter_set_id);
  return Announce(sliceEvent_, offset, nal, size);
}

// The unit is whole, so a failed parse is final and incomplete_ stays false.
SPL::BaseEvent* H264ParserConsumer::CreateEventNALU(int64_t offset, const uint8_t* nal, uint32_t size) {
  incomplete_ = false;
  if (!nal || size == 0) return nullptr;
  switch (nal[0] & 0x1F) {
    case NalSlice:
    case NalSliceIdr:
      if (!slice_.ParseNal(nal, size, sets_)) return nullptr;
      sets_.Activate(sets_.GetPictParSet(slice_.pic_parameter_set_id)->seq_parameter_set_id);
      return Announce(sliceEvent_, offset, nal, size);
    case NalSeqParSet: {
      // Length 0 matches only sets stored without a start code; one primed from a start-code
      // stream is read again and replaced.
      H264HdrSeqParSet* stored = sets_.StoreRepeat(nal, size, 0);
      if (!stored) {
        if (!seqParSet_.ParseNal(nal, size)) return nullptr;
        stored = sets_.Store(seqParSet_, nal, size);
      }
      seqParSetEvent_.SetHeader(stored);
      return stored ? Announce(seqParSetEvent_, offset, nal, size) : nullptr;
    }
    case NalPictParSet: {
      // An SPS stored since the last copy of this PPS has cleared the kept bytes, so the PPS is
      // then parsed again with the new SPS.
      H264HdrPictParSet* stored = sets_.StorePictRepeat(nal, size, 0);
      if (!stored) {
        uint32_t spsId = 0;
        const H264HdrSeqParSet* sps =
            H264HdrPictParSet::PeekSeqParameterSetId(nal, size, &spsId) ? sets_.GetSeqParSet(spsId) : nullptr;
        if (!pictParSet_.ParseNal(nal, size, sps)) return nullptr;
        stored = sets_.Store(pictParSet_, nal, size);
      }
      pictParSetEvent_.SetHeader(stored);
      return stored ? Announce(pictParSetEvent_, offset, nal, size) : nullptr;
    }
    default:
      return nullptr;
  }
}

}  // namespace SPL_H264

