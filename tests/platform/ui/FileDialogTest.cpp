/*
 * Checks how an MFC filter string splits into name filters, then runs an open and a save dialog
 * whose answers come from an installed handler, so no real dialog needs a user. The handler that
 * was there before is kept and put back at the end.
 */
#include <gtest/gtest.h>

#include "FileDialog.h"
#include "WinApp.h"

namespace {

TEST(FileDialogTest, FiltersBecomeNameFiltersAndTheSeamAnswers)
{
    struct Case {
        std::wstring in;
        std::vector<std::wstring> out;
    };
    // A label that lacks its patterns gets them appended, separated by spaces; a label without a
    // pattern yields nothing.
    const Case cases[] = {
        {L"Drawing (*.qdx)|*.qdx|All Files (*.*)|*.*||", {L"Drawing (*.qdx)", L"All Files (*.*)"}},
        {L"Pictures|*.bmp;*.png||", {L"Pictures (*.bmp *.png)"}},
        {L"", {}},
        {L"Broken|", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.out, kvt::SplitFileFilter(c.in));

    kvt::EnsureApplication();
    auto old = kvt::SetFileDialogHandler([](const kvt::FileDialogRequest& r) {
        kvt::FileDialogAnswer a;
        a.result = r.open ? IDOK : IDCANCEL;
        // The paths are filled in for a cancel too, so the save dialog shows that a cancelled
        // answer leaves its path empty.
        a.paths = {L"/tmp/x/one.dxf", L"/tmp/x/two.dxf"};
        return a;
    });
    CFileDialog open(TRUE, L".dxf", nullptr, OFN_ALLOWMULTISELECT, L"DXF|*.dxf||");
    ASSERT_EQ(IDOK, open.DoModal());
    EXPECT_EQ(CString(L"/tmp/x/one.dxf"), open.GetPathName());
    EXPECT_EQ(CString(L"one.dxf"), open.GetFileName());
    EXPECT_EQ(CString(L"dxf"), open.GetFileExt());
    EXPECT_EQ(CString(L"one"), open.GetFileTitle());
    EXPECT_EQ(CString(L"/tmp/x"), open.GetFolderPath());
    POSITION pos = open.GetStartPosition();
    EXPECT_EQ(CString(L"/tmp/x/one.dxf"), open.GetNextPathName(pos));
    EXPECT_EQ(CString(L"/tmp/x/two.dxf"), open.GetNextPathName(pos));
    EXPECT_EQ(nullptr, pos);
    CFileDialog save(FALSE);
    EXPECT_EQ(IDCANCEL, save.DoModal());
    EXPECT_TRUE(save.GetPathName().IsEmpty());
    kvt::SetFileDialogHandler(old);
}

}  // namespace
