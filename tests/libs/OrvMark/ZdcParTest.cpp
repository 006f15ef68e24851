/*
 * Pins the values a default-made tagZdcPar holds and what a copy of one carries over. Assignment
 * and copy construction are checked apart, because assignment treats the six tables of an entry by
 * a rule of its own. The second test therefore prepares one entry whose source tables are empty
 * and one whose first table is filled.
 */
#include <gtest/gtest.h>

#include "ZdcPar.h"

TEST(ZdcParTest, MarkingBlockDefaults)
{
    const tagZdcPar z;
    const tagZdcMarkBlock& b = z.markBlock;
    EXPECT_EQ(b.nMode, 2);
    EXPECT_EQ(b.dParam[0], 100.0);
    EXPECT_EQ(b.dParam[3], 4.0);
    EXPECT_EQ(b.nLevel, 3);
    EXPECT_EQ(b.dScale[5], 1.0);
    EXPECT_EQ(b.dRange[1], 100.0);
    EXPECT_EQ(b.dSaved[5], 1.0);
    EXPECT_EQ(b.dSaved[6], 100.0);
    EXPECT_EQ(b.nCount, 21);
    for (const tagZdcMarkEntry& e : b.entries) {
        EXPECT_EQ(e.nKind, 3);
        EXPECT_EQ(e.dLimit[3], 50.0);
        EXPECT_EQ(e.dScale[0], 1.0);
        EXPECT_EQ(e.dOffset[5], 0.0);
        EXPECT_DOUBLE_EQ(e.dAngle, 1.5707963267948966);
        EXPECT_EQ(e.byReserved[223], 0);
        EXPECT_EQ(e.nCount, 21);
        EXPECT_TRUE(e.vecTable[0].empty());
    }
}

// An entry's six tables come along only when the source has a first table.
TEST(ZdcParTest, EntryTablesAreCopiedOnlyFromAFilledSource)
{
    tagZdcPar src, dst;
    src.strName = L"Fiber";
    src.markBlock.vecTable[2] = {7.0};
    src.markBlock.entries[1].nKind = 9;
    // Entry 1 has no tables in src, so dst must keep {1.0} and {2.0} here, while the plain field
    // nKind still becomes 9.
    dst.markBlock.entries[1].vecTable[0] = {1.0};
    dst.markBlock.entries[1].vecTable[5] = {2.0};
    src.markBlock.entries[4].vecTable[0] = {3.0};
    src.markBlock.entries[4].vecTable[1] = {4.0};
    // Longer than its source on purpose: the expected {4.0} shows that the old table is replaced,
    // not appended to or partly overwritten.
    dst.markBlock.entries[4].vecTable[1] = {5.0, 6.0};

    dst = src;
    EXPECT_EQ(dst.strName, CString(L"Fiber"));
    EXPECT_EQ(dst.markBlock.vecTable[2], std::vector<double>{7.0});  // the block's own: plain copy
    EXPECT_EQ(dst.markBlock.entries[1].nKind, 9);
    EXPECT_EQ(dst.markBlock.entries[1].vecTable[0], std::vector<double>{1.0});  // kept
    EXPECT_EQ(dst.markBlock.entries[1].vecTable[5], std::vector<double>{2.0});
    EXPECT_EQ(dst.markBlock.entries[4].vecTable[0], std::vector<double>{3.0});  // taken
    EXPECT_EQ(dst.markBlock.entries[4].vecTable[1], std::vector<double>{4.0});

    const tagZdcPar copy(src);  // construction copies everything
    EXPECT_EQ(copy.markBlock.entries[4].vecTable[1], std::vector<double>{4.0});
}
