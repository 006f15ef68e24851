#include "VartextPar.h"

#include <ctime>
#include <string>

void VARTEXT_PAR::VarChangeSn(int mode)
{
    for (tagVarItem& it : vecItems) {
        if (it.nType != VARTEXT_ITEM_SERIAL)
            continue;
        if (mode == 2) {
            it.llCurrent = it.llStart;
        } else if (mode == 0) {
            it.llCurrent += it.llStep;
            if (it.llReset != 0 && ((it.llStep >= 0 && it.llCurrent > it.llReset) ||
                                    (it.llStep < 0 && it.llCurrent < it.llReset)))
                it.llCurrent = it.llStart;
        } else if (mode == 1) {
            it.llCurrent -= it.llStep;
            if ((it.llStep >= 0 && it.llCurrent < it.llStart) || (it.llStep < 0 && it.llCurrent > it.llStart))
                it.llCurrent = it.llStart;
        }
    }
}

CString VARTEXT_PAR::GetText(int bNow) const
{
    CString out;
    for (const tagVarItem& it : vecItems) {
        switch (it.nType) {
        case VARTEXT_ITEM_SERIAL: {
            std::wstring n = std::to_wstring(it.llCurrent < 0 ? -it.llCurrent : it.llCurrent);
            if (int(n.size()) < it.nDigits)
                n.insert(0, size_t(it.nDigits) - n.size(), L'0');
            if (it.llCurrent < 0)
                n.insert(0, 1, L'-');
            out += n.c_str();
            break;
        }
        case VARTEXT_ITEM_DATE: {
            const std::time_t t = bNow ? std::time(nullptr) : 0;
            std::tm tmv{};
            localtime_r(&t, &tmv);
            wchar_t buf[128];
            const wchar_t* fmt = it.strText.IsEmpty() ? L"%Y-%m-%d" : it.strText.GetString();
            if (std::wcsftime(buf, 128, fmt, &tmv) > 0)
                out += buf;
            break;
        }
        default: out += it.strText; break;
        }
    }
    return out;
}
