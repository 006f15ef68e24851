/*
 * Turns one reading of the port words into lamp words and log lines, by comparing ports 0 to 7
 * with the words kept from the previous pass.
 */
#include "IoStatePass.h"

#include "Format.h"

namespace {

void LogEdges(std::vector<CString>& log, const wchar_t* port, WORD prev, WORD now)
{
    for (int i = 0; i < 8; ++i) {
        const WORD bit = WORD(1u << i);
        if ((prev ^ now) & bit)
            log.push_back(CString(
                kvt::Format(now & bit ? L"%sPort %d from Low to Hight" : L"%sPort %d from Hight to Low", port, i)
                    .c_str()));
    }
}

}  // namespace

tagIoPassResult IoStatePass(tagIoPassState& st, WORD in, WORD out, int pulsed)
{
    tagIoPassResult r;
    r.wIn = WORD(in | 0xFF00);
    r.wOut = out;
    // With out 0 and pulsed 3 the lamp word becomes 0x0008. It is also kept as the previous word,
    // so the next pass logs the fall if the port then reads low.
    if (pulsed >= 0 && pulsed <= 8)
        r.wOut = WORD(r.wOut | (1u << pulsed));
    if (!st.bFirst) {
        LogEdges(r.vecLog, L"In", st.wPrevIn, r.wIn);
        LogEdges(r.vecLog, L"Out", st.wPrevOut, r.wOut);
    }
    st.wPrevIn = r.wIn;
    st.wPrevOut = r.wOut;
    st.bFirst = false;
    return r;
}
