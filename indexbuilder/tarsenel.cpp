// Tarsenel: the component shared object of the picture indexer.

#include "indexbuilder/mpg_file_indexator.h"
#include "platform/com/server.h"

namespace {

constexpr ComClassEntry kClasses[] = {
    {CLSID_MpgFileIndexator, "MpgFileIndexator Class", &CreateMpgFileIndexator, "Both",
     "Tarsenel.MpgFileIndexator.1", "Tarsenel.MpgFileIndexator"},
};

}  // namespace

VELORAN_COM_SERVER_EXPORTS(kClasses)
