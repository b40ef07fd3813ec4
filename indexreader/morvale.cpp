// Morvale: the component shared object of the index reader. Only MIxReader
// is registered; its MediaIndex and IndexEntry objects come from it alone.

#include "indexreader/mix_reader.h"
#include "platform/com/server.h"

namespace {

constexpr ComClassEntry kClasses[] = {
    {CLSID_MIxReader, "MIxReader Class", &CreateMIxReader, "both", "Morvale.MIxReader.1", "Morvale.MIxReader",
     "{94DA391B-722B-4E9E-AA6E-3B6C64296285}"},
};

}  // namespace

VELORAN_COM_SERVER_EXPORTS(kClasses)
