// Tarsenel: the component shared object of the picture indexer.

#include "indexbuilder/mpg_file_indexator.h"
#include "platform/com/server.h"

namespace {

constexpr ComClassEntry kClasses[] = {
    {CLSID_MpgFileIndexator, "MpgFileIndexator Class", &CreateMpgFileIndexator, "Both",
     "Tarsenel.MpgFileIndexator.1", "Tarsenel.MpgFileIndexator", "{9C64DEE0-D13B-4a13-9F20-0FFA6B26696F}",
     &AggregateMpgFileIndexator},
};

}  // namespace

VELORAN_COM_SERVER_EXPORTS(kClasses)
