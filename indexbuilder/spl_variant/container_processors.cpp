#include "indexbuilder/spl_variant/container_processors.h"

#include <new>

#include "indexbuilder/spl_variant/index_spl_options.h"
#include "spl/parser_processor.h"
#include "spl/ps/ps_program_stream.h"
#include "spl/ps/ps_program_stream_parser.h"
#include "spl/ps/ps_program_stream_parser_consumer.h"
#include "spl/pva/pva_parser.h"
#include "spl/pva/pva_parser_consumer.h"
#include "spl/pva/pva_stream.h"
#include "spl/ss/ss_parser_consumer.h"
#include "spl/ss/ss_system_stream.h"

namespace SPL_INDEX {

namespace {

template <class Parser, class Consumer, class Stream>
class Container final : public ContainerProcessor {
 public:
  Container() { ApplyIndexOptions(processor_.GetConsumer(), processor_.GetStream()); }

  SPL::ParserProcessorBase& Processor() override { return processor_; }
  void Listen(SPL::BaseNotify* listener) override { processor_.GetStream().AddListener(listener); }
  bool IsDetected(bool any) override { return processor_.GetStream().IsDetected(any); }
  void EndDetection() override { processor_.GetStream().ResetDetection(); }
  std::vector<SPL::StreamID> GetAnnouncedStreams() const override {
    std::vector<SPL::StreamID> ids;
    for (const auto& [id, stream] : Top().GetAnnouncedStreams()) ids.push_back(id);
    return ids;
  }
  bool IsUnusedStream(const SPL::StreamID& id) const override { return Top().IsUnusedStream(id); }

 private:
  const Stream& Top() const {
    return const_cast<SPL::ParserProcessor<Parser, Consumer, Stream>&>(processor_).GetStream();
  }

  SPL::ParserProcessor<Parser, Consumer, Stream> processor_;
};

using ProgramStream =
    Container<SPL_PS::PSProgramStreamParser, SPL_PS::PSProgramStreamParserConsumer, SPL_PS::PSProgramStream>;
using SystemStream = Container<SPL_PS::PSProgramStreamParser, SPL_SS::SSParserConsumer, SPL_SS::SSSystemStream>;
using PvaStream = Container<SPL_PVA::PVAParser, SPL_PVA::PVAParserConsumer, SPL_PVA::PVAStream>;

}  // namespace

std::unique_ptr<ContainerProcessor> MakeContainerProcessor(E_Container container) {
  switch (container) {
    case E_Container::ProgramStream: return std::unique_ptr<ContainerProcessor>(new (std::nothrow) ProgramStream());
    case E_Container::SystemStream: return std::unique_ptr<ContainerProcessor>(new (std::nothrow) SystemStream());
    case E_Container::PVA: return std::unique_ptr<ContainerProcessor>(new (std::nothrow) PvaStream());
  }
  return nullptr;
}

}  // namespace SPL_INDEX
