// What a reader of the drawing library accepted goes into drawings: the
// document file must hold it, or the drawing would never open again. A fuzz
// program that finds otherwise stops as on a crash.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "BaseShape.h"
#include "FileUtil.h"
#include "ShapeArchive.h"

namespace kvtfuzz {

inline void ExpectDocumentHolds(const CBaseShape& shape)
{
    CShapeArchiveOut out;
    CFileUtil::WriteShape(out, shape);
    CShapeArchiveIn in(out.Data(), out.Size());
    const std::unique_ptr<CBaseShape> back(CFileUtil::ReadShape(in));
    if (!back) {
        std::fprintf(stderr, "the document file cannot hold what was read: %s\n", in.Reason().c_str());
        std::abort();
    }
}

}  // namespace kvtfuzz
