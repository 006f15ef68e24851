// A test program started by hand, as a developer runs it, gets the
// environment ctest gives it: this build's source tree and staged program
// folder, and the offscreen platform. What the caller set is kept.
#include <cstdlib>

#include "TestPaths.h"

namespace {

const bool g_bTestEnvironment = [] {
    setenv("KVT_SOURCE_DIR", kKvtTestsSourceDir, 0);
    setenv("KVT_TEST_BIN_DIR", kKvtTestsBinDir, 0);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return true;
}();

}  // namespace
