/*
 * Binds five SPL header parsers to the element classes that hold and describe their headers,
 * through the CHeaderConsumer template. The classes add no behaviour and inherit its constructors,
 * so a change to those parameters reaches all five.
 */
#pragma once
// The consumers of audio and sub-picture streams: one element per frame
// header (per packet header for DVD LPCM and sub-pictures).

#include "analyser/model/audio_elements.h"
#include "analyser/model/header_consumer.h"
#include "spl/aac/aac_stream.h"
#include "spl/ac3/ac3_stream.h"
#include "spl/aes/aes_stream.h"
#include "spl/lpcm/lpcm_stream.h"
#include "spl/subp/subp_stream.h"

// Must stand above CAC3Consumer: a specialisation has to be declared before anything instantiates
// HeaderRecord for the same element. Copy names the narrowed header, from which CAC3HdrElement can
// also be constructed, without the parser's AC3Hdr.
template <>
struct HeaderRecord<CAC3HdrElement> {
  static constexpr element_record::Type kType = element_record::kAC3Frame;
  using Copy = CAC3HeaderCopy;
};

template <>
struct HeaderRecord<CAACHdrElement> {
  static constexpr element_record::Type kType = element_record::kAACFrame;
  using Copy = CAACHeaderCopy;
};

// MPEG audio.
class CAESConsumer : public CHeaderConsumer<SPL_AES::AESHdr, CAESHdrElement, SPL_AES::FrameHdr> {
 public:
  using CHeaderConsumer::CHeaderConsumer;
};

class CAC3Consumer : public CHeaderConsumer<SPL_AC3::AC3Hdr, CAC3HdrElement, SPL_AC3::SyncFrame> {
 public:
  using CHeaderConsumer::CHeaderConsumer;
};

// ADTS AAC.
class CAACConsumer : public CHeaderConsumer<SPL_AAC::AACHdr, CAACHdrElement, SPL_AAC::FrameHdr> {
 public:
  using CHeaderConsumer::CHeaderConsumer;
};

class CLPCMConsumer : public CHeaderConsumer<SPL_LPCM::LPCMHdr, CLPCMHdrElement, SPL_LPCM::LPCMStream_Header> {
 public:
  using CHeaderConsumer::CHeaderConsumer;
};

class CSUBPConsumer : public CHeaderConsumer<SPL_SUBP::SUBPHdr, CSUBPHdrElement, SPL_SUBP::SUBPStream_Header> {
 public:
  using CHeaderConsumer::CHeaderConsumer;
};
