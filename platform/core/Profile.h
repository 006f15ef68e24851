// Windows profile (INI) files: sections "[name]" of "key=value" lines.
// Section and key names match without regard to case. Files without a
// byte-order mark are in the ANSI code page (CodePage.h); files that start
// with a UTF-16LE or UTF-8 mark are read and written back in that form. Every
// write replaces the file atomically and keeps its other lines, comments and
// order. Calls are serialised within the process.
#pragma once

#include "WinTypes.h"

// section == nullptr: the section names; key == nullptr: the keys of the
// section; each name ends with a NUL and the list with one more NUL (a list
// that does not fit is cut and size - 2 is returned). Otherwise the value,
// with surrounding blanks and one pair of enclosing quotes removed, or the
// default (nullptr = "", trailing blanks removed) when the key is missing;
// a value that does not fit is cut and size - 1 returned. The result is the
// number of characters copied without the terminating NUL.
DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer, DWORD size,
                               LPCWSTR fileName);
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                               LPCSTR fileName);
// The value as a decimal number with an optional sign, read up to the first
// other character ("12abc" gives 12, "abc" gives 0); the default when the key
// is missing or empty.
UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR fileName);
// Creates the file, section or key as needed and replaces the value;
// value == nullptr deletes the key, key == nullptr deletes the section.
// Names and values holding a line break are refused (ERROR_INVALID_PARAMETER)
// since they would break the file's structure.
BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName);
