// The parts of a variable text that takes the lines of a text file: a fixed
// prefix and the line at a position (1 = the first).
#pragma once

#include <memory>

#include "VartextPar.h"

namespace kvttest {

inline VARTEXT_PAR FileLineTextParts(const wchar_t* prefix, const CString& path, const wchar_t* pos)
{
    VARTEXT_PAR vp;
    vp.nMode = 1;
    auto fixed = std::make_unique<TEXT_FIXED_PAR>();
    fixed->strText = prefix;
    vp.AddPart(std::move(fixed));
    auto file = std::make_unique<TEXT_FILES_PAR>();
    file->strPath = path;
    file->strPos = pos;
    vp.AddPart(std::move(file));
    return vp;
}

}  // namespace kvttest
