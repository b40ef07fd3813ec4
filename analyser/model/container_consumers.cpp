#include "analyser/model/container_consumers.h"

#include "analyser/model/elementary_consumers.h"
#include "spl/ps/ps_program_stream.h"
#include "spl/ss/ss_system_stream.h"

void CPSConsumer::Notify(SPL::StreamStateHelper* source) {
  auto* program = dynamic_cast<SPL_PS::PSProgramStream*>(source);
  if (!program || program->GetStateValue() != SPL_PS::ProgramStream_NewStream || !program->GetNewStream()) return;
  AttachElementaryConsumer(Session(), program->GetNewStream()->GetInnerStream(), false);
}

void CSSConsumer::Notify(SPL::StreamStateHelper* source) {
  auto* system = dynamic_cast<SPL_SS::SSSystemStream*>(source);
  if (!system || system->GetStateValue() != SPL_SS::SystemStream_NewStream || !system->GetNewStream()) return;
  AttachElementaryConsumer(Session(), system->GetNewStream()->GetInnerStream(), true);
}
