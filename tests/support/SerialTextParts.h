// The parts of a variable text that tests mark again and again: a fixed
// prefix and a serial number, with the serial's other settings left to the
// test.
#pragma once

#include <functional>
#include <memory>

#include "VartextPar.h"

namespace kvttest {

inline VARTEXT_PAR SerialTextParts(const wchar_t* prefix, long long start, int digits,
                                   const std::function<void(TEXT_SN_PAR&)>& more = {})
{
    VARTEXT_PAR vp;
    vp.nMode = 1;
    auto fixed = std::make_unique<TEXT_FIXED_PAR>();
    fixed->strText = prefix;
    vp.AddPart(std::move(fixed));
    auto sn = std::make_unique<TEXT_SN_PAR>();
    sn->llStart = sn->llCurrent = start;
    sn->nDigits = digits;
    if (more)
        more(*sn);
    vp.AddPart(std::move(sn));
    return vp;
}

}  // namespace kvttest
