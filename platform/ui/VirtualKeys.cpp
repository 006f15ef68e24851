/*
 * Turns a virtual-key code into its display name. Letters and digits are found by their offset
 * from 'A' or '0', other codes by a linear search of a table, and a code found nowhere gives an
 * empty string, never null. The results are string literals, so callers may keep the pointer but
 * must not free it.
 */
#include "VirtualKeys.h"

namespace {

struct VirtualKeyRow {
    WORD vk;
    const wchar_t* name;
};

// Letters and digits are named by their codes and handled apart.
const VirtualKeyRow s_rows[] = {
    {0x08, L"Backspace"}, {0x09, L"Tab"},   {0x0D, L"Enter"}, {0x13, L"Pause"},  {0x1B, L"Esc"},    {0x20, L"Space"},
    {0x21, L"PgUp"},      {0x22, L"PgDn"},  {0x23, L"End"},   {0x24, L"Home"},   {0x25, L"Left"},   {0x26, L"Up"},
    {0x27, L"Right"},     {0x28, L"Down"},  {0x2C, L"PrtSc"}, {0x2D, L"Insert"}, {0x2E, L"Delete"}, {0x60, L"Num 0"},
    {0x61, L"Num 1"},     {0x62, L"Num 2"}, {0x63, L"Num 3"}, {0x64, L"Num 4"},  {0x65, L"Num 5"},  {0x66, L"Num 6"},
    {0x67, L"Num 7"},     {0x68, L"Num 8"}, {0x69, L"Num 9"}, {0x6A, L"Num *"},  {0x6B, L"Num +"},  {0x6D, L"Num -"},
    {0x6E, L"Num Del"},   {0x6F, L"Num /"}, {0x70, L"F1"},    {0x71, L"F2"},     {0x72, L"F3"},     {0x73, L"F4"},
    {0x74, L"F5"},        {0x75, L"F6"},    {0x76, L"F7"},    {0x77, L"F8"},     {0x78, L"F9"},     {0x79, L"F10"},
    {0x7A, L"F11"},       {0x7B, L"F12"},   {0xBA, L";"},     {0xBB, L"="},      {0xBC, L","},      {0xBD, L"-"},
    {0xBE, L"."},         {0xBF, L"/"},     {0xC0, L"`"},     {0xDB, L"["},      {0xDC, L"\\"},     {0xDD, L"]"},
    {0xDE, L"'"},
};

// The order must follow the codes, as the offset is the index: 0x43 - 0x41 = 2 gives "C".
const wchar_t* const s_letters[] = {L"A", L"B", L"C", L"D", L"E", L"F", L"G", L"H", L"I", L"J", L"K", L"L", L"M",
                                    L"N", L"O", L"P", L"Q", L"R", L"S", L"T", L"U", L"V", L"W", L"X", L"Y", L"Z"};
const wchar_t* const s_digits[] = {L"0", L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9"};

bool IsLetter(int code)
{
    // Both ends are inclusive, which keeps the index into s_letters within 0 to 25. Lower case is
    // not accepted: 0x61 is 'a' as a character, but here it finds the row "Num 1".
    return code >= 'A' && code <= 'Z';
}
bool IsDigit(int code)
{
    return code >= '0' && code <= '9';
}

}  // namespace

const wchar_t* VirtualKeyName(WORD vk)
{
    if (IsLetter(vk))
        return s_letters[vk - 'A'];
    if (IsDigit(vk))
        return s_digits[vk - '0'];
    for (const VirtualKeyRow& row : s_rows)
        if (row.vk == vk)
            return row.name;
    return L"";
}
