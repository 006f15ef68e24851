/*
 * Translates between stored key codes, Qt keys and display names. Letters and digits are answered
 * by arithmetic, other keys by a linear search of one table, so a key added there works in all
 * three directions. Going to Qt loses the number pad: 0x65 and '5' both give Qt::Key_5, and the
 * way back needs the keypad flag to tell them apart.
 */
#include "VirtualKeys.h"

#include <QtCore/qnamespace.h>


namespace {

struct VirtualKeyRow {
    WORD vk;
    int qtKey;
    const wchar_t* name;
    // Separates rows that share a Qt key: Qt::Key_Minus is 0x6D with the flag set and 0xBD without
    // it.
    bool keypad;
};

// Letters and digits share their codes with Qt and are handled apart.
const VirtualKeyRow s_rows[] = {
    {0x08, Qt::Key_Backspace, L"Backspace", false},
    {0x09, Qt::Key_Tab, L"Tab", false},
    {0x0D, Qt::Key_Return, L"Enter", false},
    {0x13, Qt::Key_Pause, L"Pause", false},
    {0x1B, Qt::Key_Escape, L"Esc", false},
    {0x20, Qt::Key_Space, L"Space", false},
    {0x21, Qt::Key_PageUp, L"PgUp", false},
    {0x22, Qt::Key_PageDown, L"PgDn", false},
    {0x23, Qt::Key_End, L"End", false},
    {0x24, Qt::Key_Home, L"Home", false},
    {0x25, Qt::Key_Left, L"Left", false},
    {0x26, Qt::Key_Up, L"Up", false},
    {0x27, Qt::Key_Right, L"Right", false},
    {0x28, Qt::Key_Down, L"Down", false},
    {0x2C, Qt::Key_Print, L"PrtSc", false},
    {0x2D, Qt::Key_Insert, L"Insert", false},
    {0x2E, Qt::Key_Delete, L"Delete", false},
    {0x60, Qt::Key_0, L"Num 0", true},
    {0x61, Qt::Key_1, L"Num 1", true},
    {0x62, Qt::Key_2, L"Num 2", true},
    {0x63, Qt::Key_3, L"Num 3", true},
    {0x64, Qt::Key_4, L"Num 4", true},
    {0x65, Qt::Key_5, L"Num 5", true},
    {0x66, Qt::Key_6, L"Num 6", true},
    {0x67, Qt::Key_7, L"Num 7", true},
    {0x68, Qt::Key_8, L"Num 8", true},
    {0x69, Qt::Key_9, L"Num 9", true},
    {0x6A, Qt::Key_Asterisk, L"Num *", true},
    {0x6B, Qt::Key_Plus, L"Num +", true},
    {0x6D, Qt::Key_Minus, L"Num -", true},
    {0x6E, Qt::Key_Period, L"Num Del", true},
    {0x6F, Qt::Key_Slash, L"Num /", true},
    {0x70, Qt::Key_F1, L"F1", false},
    {0x71, Qt::Key_F2, L"F2", false},
    {0x72, Qt::Key_F3, L"F3", false},
    {0x73, Qt::Key_F4, L"F4", false},
    {0x74, Qt::Key_F5, L"F5", false},
    {0x75, Qt::Key_F6, L"F6", false},
    {0x76, Qt::Key_F7, L"F7", false},
    {0x77, Qt::Key_F8, L"F8", false},
    {0x78, Qt::Key_F9, L"F9", false},
    {0x79, Qt::Key_F10, L"F10", false},
    {0x7A, Qt::Key_F11, L"F11", false},
    {0x7B, Qt::Key_F12, L"F12", false},
    {0xBA, Qt::Key_Semicolon, L";", false},
    {0xBB, Qt::Key_Equal, L"=", false},
    {0xBC, Qt::Key_Comma, L",", false},
    {0xBD, Qt::Key_Minus, L"-", false},
    {0xBE, Qt::Key_Period, L".", false},
    {0xBF, Qt::Key_Slash, L"/", false},
    {0xC0, Qt::Key_QuoteLeft, L"`", false},
    {0xDB, Qt::Key_BracketLeft, L"[", false},
    {0xDC, Qt::Key_Backslash, L"\\", false},
    {0xDD, Qt::Key_BracketRight, L"]", false},
    {0xDE, Qt::Key_Apostrophe, L"'", false},
};

// Indexed by code minus 'A', so the order and the 26 entries must stay as they are.
const wchar_t* const s_letters[] = {L"A", L"B", L"C", L"D", L"E", L"F", L"G", L"H", L"I", L"J", L"K", L"L", L"M",
                                    L"N", L"O", L"P", L"Q", L"R", L"S", L"T", L"U", L"V", L"W", L"X", L"Y", L"Z"};
const wchar_t* const s_digits[] = {L"0", L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9"};

// Capitals only: 'a' is 0x61, which the table holds as Num 1.
bool IsLetter(int code) { return code >= 'A' && code <= 'Z'; }
bool IsDigit(int code) { return code >= '0' && code <= '9'; }

}  // namespace

int QtKeyFromVirtualKey(WORD vk) {
    if (IsLetter(vk) || IsDigit(vk))
        return vk;  // Qt::Key_A.. and Qt::Key_0.. carry the same values
    for (const VirtualKeyRow& row : s_rows)
        if (row.vk == vk)
            return row.qtKey;
    return 0;
}

WORD VirtualKeyFromQtKey(int qtKey, bool keypad) {
    // A number pad digit must skip this shortcut to reach its own row: Qt::Key_5 gives 0x35 here,
    // but 0x65 from the table when keypad is true.
    if (!keypad && (IsLetter(qtKey) || IsDigit(qtKey)))
        return static_cast<WORD>(qtKey);
    // Qt::Key_Enter has no row, so it shares the code of Qt::Key_Return whatever keypad says; 0x0D
    // turns back into Key_Return.
    if (qtKey == Qt::Key_Enter)
        return 0x0D;
    for (const VirtualKeyRow& row : s_rows)
        if (row.qtKey == qtKey && row.keypad == keypad)
            return row.vk;
    // A keypad key without a keypad code of its own (Enter, arrows...).
    if (keypad)
        return VirtualKeyFromQtKey(qtKey, false);
    // Reached only with keypad false, since the retry above clears the flag; it therefore recurses
    // once at most.
    return 0;
}

const wchar_t* VirtualKeyName(WORD vk) {
    if (IsLetter(vk))
        return s_letters[vk - 'A'];
    if (IsDigit(vk))
        return s_digits[vk - '0'];
    for (const VirtualKeyRow& row : s_rows)
        if (row.vk == vk)
            return row.name;
    // An unknown code yields an empty string, not null; every result is a literal that callers
    // must not free.
    return L"";
}
