#include "mainprog/backend/tests/pelisk_components.h"

#include "platform/com/module_loader.h"

namespace pelisk_test {

// The build tells where its bin/ is.
BuiltComponents::BuiltComponents() { SetAppDirectoryForTesting(PELISK_PROGRAM_FOLDER); }

HRESULT RegisterAviSplitter() { return RegisterServerFile(std::string(PELISK_PROGRAM_FOLDER) + "/dll/AviSplitter.so"); }

}  // namespace pelisk_test
