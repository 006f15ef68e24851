/*
 * Prints three decimals, then strips trailing zeros and a bare point: 2.500 gives "2.5", -0.0001
 * first "-0", then "0".
 */
#include "ShortNumberText.h"

#include <cstdio>
#include <string>

CString ShortNumberText(double value)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", value);
    std::string s = buf;
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    if (s == "-0")
        s = "0";
    return CString(std::wstring(s.begin(), s.end()).c_str());
}
