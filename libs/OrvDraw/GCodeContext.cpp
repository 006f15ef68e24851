/*
 * Sends wide text either to memory or, converted to the ANSI code page, to the output file, and
 * writes nothing when that file is not open.
 */
#include "GCodeContext.h"

#include "CodePage.h"
#include "String.h"

namespace {
std::string ToAnsi(const std::wstring& w)
{
    return std::string(CStringA(w.c_str()).GetString());
}
}  // namespace

void GCodeContext::WriteLine(const std::wstring& line)
{
    if (bBuffered) {
        vecLines.push_back(line);
        return;
    }
    if (out.is_open())
        out << ToAnsi(line) << "\r\n";
}

void tagXmlBuff::WriteText(const std::wstring& text)
{
    if (bCollect)
        strCollected += text;
    else if (out.is_open())
        out << ToAnsi(text);
}
