// One IO monitor pass as a pure step: the first pass logs nothing, each
// changed bit one line, inputs 8-15 read as set, a short output pulse is
// shown for one pass and logged both ways.
#include <gtest/gtest.h>

#include "IoStatePass.h"

TEST(IoStatePassTest, EdgesFirstPassAndPulse)
{
    tagIoPassState st;
    const struct {
        WORD in, out;
        int pulsed;
        WORD shownIn, shownOut;
        std::vector<std::wstring> log;
    } passes[] = {
        {0x0001, 0x0000, -1, 0xFF01, 0x0000, {}},  // the first pass only remembers
        {0x0009, 0x0000, -1, 0xFF09, 0x0000, {L"InPort 3 from Low to Hight"}},
        {0x0008, 0x0000, 2, 0xFF08, 0x0004, {L"InPort 0 from Hight to Low", L"OutPort 2 from Low to Hight"}},
        {0x0008, 0x0000, -1, 0xFF08, 0x0000, {L"OutPort 2 from Hight to Low"}},
        {0x0108, 0x0080, 9, 0xFF08, 0x0080, {L"OutPort 7 from Low to Hight"}},  // bit 8 and pulse 9: not ports
    };
    int n = 0;
    for (const auto& p : passes) {
        const tagIoPassResult r = IoStatePass(st, p.in, p.out, p.pulsed);
        EXPECT_EQ(p.shownIn, r.wIn) << "pass " << n;
        EXPECT_EQ(p.shownOut, r.wOut) << "pass " << n;
        std::vector<std::wstring> log;
        for (const CString& s : r.vecLog)
            log.emplace_back(s.GetString());
        EXPECT_EQ(p.log, log) << "pass " << n;
        ++n;
    }
}
