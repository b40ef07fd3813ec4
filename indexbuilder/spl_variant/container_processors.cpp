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
  size_t GetStreamCount() const override {
    auto& stream = const_cast<SPL::ParserProcessor<Parser, Consumer, Stream>&>(processor_).GetStream();
    return stream.GetAnnouncedStreams().size() + stream.GetDetectingStreams().size();
  }

 private:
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
