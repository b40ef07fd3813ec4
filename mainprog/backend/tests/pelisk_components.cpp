#include "mainprog/backend/tests/pelisk_components.h"

namespace pelisk_test {

// The build tells where its bin/ is.
BuiltComponents::BuiltComponents() { SetAppDirectoryForTesting(PELISK_PROGRAM_FOLDER); }

}  // namespace pelisk_test
