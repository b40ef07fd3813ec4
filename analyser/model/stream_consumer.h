#pragma once
// The session's listeners on the library's streams. A consumer is notified
// of every unit its stream announces and, while the session is open, turns
// the units it handles into syntax elements appended to the session's store.
// Container consumers also attach consumers to the streams their multiplex
// announces, so the consumers form a tree like the library's streams.
// The session owns every consumer (CAnalysisSession::MakeConsumer) and
// deletes them after the processor, whose streams hold them as listeners.

#include <initializer_list>
#include <memory>
#include <new>
#include <utility>

#include "analyser/model/analysis_session.h"
#include "analyser/model/based_record.h"
#include "analyser/model/element_record.h"
#include "analyser/model/header_records.h"
#include "analyser/model/syntax_element.h"
#include "spl/base_event.h"
#include "spl/base_event_parser.h"
#include "spl/base_notify.h"
#include "spl/base_stream.h"

class CStreamConsumer : public SPL::BaseNotify {
 public:
  explicit CStreamConsumer(CAnalysisSession& session) : session_(session) {}
  CStreamConsumer(const CStreamConsumer&) = delete;
  CStreamConsumer& operator=(const CStreamConsumer&) = delete;

 protected:
  CAnalysisSession& Session() const { return session_; }
  // Elements are made only once the session is open, not while it probes
  // and pre-scans.
  bool MakesElements() const { return session_.IsOpen(); }

  // Makes a new Element(position, args...) in the store, listed at the end
  // of the step. When it cannot be allocated (nor the header copies it
  // holds: table entries, an adaptation field) or stored, the session ends
  // the parse with E_OUTOFMEMORY.
  template <class Element, class... Args>
  void Emit(int64_t position, Args&&... args) {
    CElementStore* store = session_.GetElementStore();
    if (!store) return;
    if (!store->Emplace<Element>(position, std::forward<Args>(args)...)) session_.NoteOutOfMemory();
  }

  // Lists a record of type at position in the store naming shared, which
  // the store keeps until it is cleared. When memory runs out the session
  // ends the parse with E_OUTOFMEMORY.
  void EmitKept(element_record::Type type, int64_t position, const std::shared_ptr<const void>& shared) {
    CElementStore* store = session_.GetElementStore();
    if (!store) return;
    const int64_t kept = store->Keep(shared);
    if (kept < 0 || !store->StageUnit(position, header_records::KeptHeader(type, position, kept)))
      session_.NoteOutOfMemory();
  }

  // Lists a record of type at position in the store: the numbers given,
  // then Copy(args...) written against one of bases (based_record.h). When
  // memory runs out the session ends the parse with E_OUTOFMEMORY.
  template <class Copy, class... Args>
  void EmitRecord(element_record::Type type, int64_t position, std::initializer_list<int64_t> numbers,
                  based_record::Bases<Copy>& bases, const Args&... args) {
    CElementStore* store = session_.GetElementStore();
    if (!store) return;
    element_record::Packed record(type, position);
    for (int64_t n : numbers) record.Number(static_cast<uint64_t>(n));
    if (!bases.Write(*store, record, args...) || !store->StageUnit(position, record)) session_.NoteOutOfMemory();
  }

 private:
  CAnalysisSession& session_;
};

// The header an event carries when the event is of header class H, else null.
template <class H>
const H* HeaderOf(SPL::BaseEvent* event) {
  auto* typed = SPL::HeaderEventOf<H>(event);
  return typed ? typed->GetHeader() : nullptr;
}

// Attaches a new Consumer to stream when it is of class Stream. Null when it
// is not, or when the consumer cannot be allocated.
template <class Stream, class Consumer>
CStreamConsumer* AttachConsumerTo(CAnalysisSession& session, SPL::BaseStream& stream) {
  auto* typed = dynamic_cast<Stream*>(&stream);
  if (!typed) return nullptr;
  Consumer* consumer = session.MakeConsumer<Consumer>();
  if (consumer) typed->AddListener(consumer);
  return consumer;
}
