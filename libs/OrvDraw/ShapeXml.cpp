/*
 * Builds XML text from numbers, strings, points and child shapes, each function returning its
 * piece for the caller to join.
 */
#include "ShapeXml.h"

#include "Format.h"
#include "GCodeContext.h"

namespace kvtxml {

std::wstring Num(double v)
{
    // Nine significant digits are enough to read a float back unchanged; 0.1f is written as
    // 0.100000001.
    return kvt::Format(L"%.9g", v);  // "." whatever the locale
}

std::wstring Attr(const wchar_t* name, double v)
{
    // The leading space lets attributes be chained straight after a tag name.
    return std::wstring(L" ") + name + L"=\"" + Num(v) + L"\"";
}

std::wstring Escape(const CString& text)
{
    std::wstring out;
    // Each input character is handled once, so the ampersand of a replacement is not escaped
    // again: a<b becomes a&lt;b.
    for (wchar_t c : text.str()) {
        switch (c) {
            case L'&':
                out += L"&amp;";
                break;
            case L'<':
                out += L"&lt;";
                break;
            case L'>':
                out += L"&gt;";
                break;
            case L'"':
                out += L"&quot;";
                break;
            default:
                out += c;
                break;
        }
    }
    return out;
}

std::wstring AttrText(const wchar_t* name, const CString& text)
{
    return std::wstring(L" ") + name + L"=\"" + Escape(text) + L"\"";
}

std::wstring Points(const wchar_t* tag, const std::vector<tagPOINTF>& pts)
{
    std::wstring s = std::wstring(L"<") + tag + L">";
    // The point (1, 2.5) gives <P x="1" y="2.5"/>; an empty list leaves just the two tags.
    for (const tagPOINTF& p : pts)
        s += L"<P" + Attr(L"x", p.x) + Attr(L"y", p.y) + L"/>";
    return s + L"</" + tag + L">";
}

// Each member writes itself into a buffer of its own, collected here.
std::wstring Children(const std::vector<CBaseShape*>& members)
{
    std::wstring s;
    for (CBaseShape* m : members) {
        tagXmlBuff buff(L"");
        // Must be set before the export call, whose text is then read from strCollected.
        buff.bCollect = true;
        m->ExportXmlToBuff(&buff);
        s += buff.strCollected;
    }
    return s;
}

}  // namespace kvtxml
