/*
 * Turns single inputs such as an INI value, a display resolution or a tab index into the answer
 * the frame needs. The functions keep no state and do not call each other, so they can run in any
 * order. Unusable input gets a fallback value rather than an error.
 */
#include "MainFrameRules.h"

#include <cstdio>
#include <string>

#include "CodePage.h"
#include "CommandIds.h"
#include "CommandTable.h"
#include "Profile.h"

int ReadDevicesMayOpen(const char* iniPath)
{
    static const char kName[] = "OnBnClickedCheckCloseMarkMod";
    char buffer[1025] = {};
    GetPrivateProfileStringA(kName, kName, "0", buffer, 1024, iniPath);
    int value = 0;
    // Text that is no number counts as 0 and so answers 1, like the default for a missing key.
    if (std::sscanf(buffer, "%d", &value) != 1)
        value = 0;
    return value == 0 ? 1 : 0;
}

float DpiScaleFor(int dpiX, int dpiY)
{
    if (dpiX != dpiY)
        return 1.0f;
    switch (dpiX) {
        case 120:
            return 1.25f;
        case 144:
            return 1.5f;
        case 192:
            return 2.0f;
        default:
            return 1.0f;
    }
}

std::array<int, 6> StatusPaneWidths(float s)
{
    static const int base[6] = {302, 180, 270, 126, 36, 36};
    std::array<int, 6> widths{};
    // At scale 1.25 the first pane gets 377, cut from 377.5.
    for (int i = 0; i < 6; ++i)
        widths[i] = static_cast<int>(base[i] * s);
    return widths;
}

const wchar_t* FramePromptKey(UINT nID)
{
    if (nID == AFX_IDS_IDLEMESSAGE)
        return L"IDS_READY";
    const CommandRow* row = FindCommand(nID);
    return row ? row->pszPromptKey : nullptr;
}

const wchar_t* FramePromptFixedText(UINT nID)
{
    return nID == ID_FILE_CLEAN_RECENT ? L"\u6e05\u9664\u6700\u8fd1\u6587\u4ef6" : nullptr;
}

int NextDocumentTab(int active, int count, bool back)
{
    if (count <= 0)
        return -1;
    if (active < 0 || active >= count)
        active = 0;
    // Adding count - 1 keeps the left side from going negative: back from tab 0 of 3 gives 2.
    return back ? (active + count - 1) % count : (active + 1) % count;
}

CString PathFromCopyData(const COPYDATASTRUCT* data)
{
    if (!data || !data->lpData || data->cbData < 2)
        return CString();
    const char16_t* units = static_cast<const char16_t*>(data->lpData);
    return CString(kvt::Utf16ToWide(std::u16string(units, data->cbData / 2)));
}
