// A vector file (the extension KVT_FUZZ_EXT picks the reader) read as import
// and open read it: through the readers' registry. What it reads must go
// into a drawing whose file opens again.
#include <memory>

#include "DocumentOracle.h"
#include "FuzzSupport.h"
#include "GroupShape.h"
#include "VectorReaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvtfuzz::EnsureGuiApp();
    const CString path = kvtfuzz::WriteInput(KVT_FUZZ_EXT, data, size);
    tagVectorReadOptions options;
    options.bDxfInch = size > 0 && (data[0] & 1);
    std::unique_ptr<CGroupShape> group(LoadVectorFileCore(path, options));
    if (group)
        kvtfuzz::ExpectDocumentHolds(*group);
    return 0;
}
