// The selection as an image-library entry: its XML file and its thumbnail.
#include <iconv.h>

#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <algorithm>

#include "CodePage.h"
#include "ElementShape.h"
#include "FileUtil.h"
#include "Fonts.h"
#include "GCodeContext.h"
#include "Graphics.h"
#include "ImgLibEntryFile.h"
#include "Kernel.h"
#include "Lang.h"
#include "Logger.h"
#include "MsgBox.h"
#include "OrvCADDoc.h"
#include "ShapeTypeText.h"

namespace {

// The wait cursor for the length of one export, ended on every way out.
struct WaitCursor {
    WaitCursor()
    {
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~WaitCursor()
    {
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            QGuiApplication::restoreOverrideCursor();
    }
};

// The text in the encoding the declaration names; a character GB2312 lacks
// becomes a character reference (all text sits in attributes), so nothing is
// lost and any reader decodes it.
std::string EncodeGb2312(const std::wstring& text)
{
    std::string out;
    out.reserve(text.size());
    iconv_t cd = iconv_open("GB2312", "WCHAR_T");
    for (wchar_t c : text) {
        if (c < 0x80) {
            out += char(c);
            continue;
        }
        char bytes[8];
        char* in = reinterpret_cast<char*>(&c);
        size_t inLeft = sizeof(c);
        char* dst = bytes;
        size_t dstLeft = sizeof(bytes);
        if (cd != iconv_t(-1) && iconv(cd, &in, &inLeft, &dst, &dstLeft) != size_t(-1))
            out.append(bytes, size_t(dst - bytes));
        else
            out += "&#" + std::to_string(unsigned(c)) + ";";
    }
    if (cd != iconv_t(-1))
        iconv_close(cd);
    return out;
}

Gdiplus::Color PenColor(const CDocParam& par, int pen)
{
    const std::vector<tagPenPar>& pens = par.GetPenList();
    const unsigned c = pen >= 0 && pen < int(pens.size()) ? pens[size_t(pen)].nColor : 0;  // 0x00BBGGRR
    return Gdiplus::Color(BYTE(c & 0xFF), BYTE((c >> 8) & 0xFF), BYTE((c >> 16) & 0xFF));
}

}  // namespace

std::vector<CString> COrvCADDoc::SelectionNotKeptInLibrary() const
{
    // Pictures, control elements and bar codes have no element in an
    // entry's file: written, they would be lost or come back as something
    // else. A variable text would come back as the text it shows now, marked
    // the same every time: the file has nothing for its parts. Members of
    // groups count as much as the groups.
    std::vector<CString> names;
    const std::vector<CBaseShape*> sel = GetSelShapeArray();
    std::vector<const CBaseShape*> todo(sel.rbegin(), sel.rend());
    while (!todo.empty()) {
        const CBaseShape* s = todo.back();
        todo.pop_back();
        const int kind = s->GetShapeKind();
        const auto* text = dynamic_cast<const CFonts*>(s);
        CString name;
        if (text && text->GetTextKind() == TEXT_KIND_BARCODE)
            name = CLang::Instance()->GetString(L"IDS_PROP_KIND_BARCODE");
        else if (text && text->IsVarText())
            name = CLang::Instance()->GetString(L"IDS_PROP_VARTEXT");
        else if (kind == CAD_SHAPE_PICTURE || dynamic_cast<const CElementShape*>(s))
            name = ShapeTypeText(s);
        else
            for (CBaseShape* m : s->GetMembers())
                todo.push_back(m);
        if (!name.IsEmpty() && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    }
    return names;
}

bool COrvCADDoc::ExportSelectionXml(QImage* pThumbnail, const CString& path)
{
    WaitCursor wait;
    const std::vector<CBaseShape*> sel = GetSelShapeArray();
    const Gdiplus::RectF r = CFileUtil::CalcShapesRectf(sel);
    // A straight line has one side only: the larger side sets the scale.
    const float side = std::max(r.Width, r.Height);
    if (sel.empty() || !(side > 0))
        return false;

    // Several shapes go out as one group written around them; the shapes
    // stay where they are, untouched (no record, no change to the drawing).
    tagXmlBuff buff(L"");
    buff.bCollect = true;
    if (sel.size() > 1)
        buff.WriteText(L"<Group>");
    for (CBaseShape* s : sel)
        s->ExportXmlToBuff(&buff);
    if (sel.size() > 1)
        buff.WriteText(L"</Group>");
    const std::string text = "<?xml version=\"1.0\" encoding=\"gb2312\"?><OrvCAD><Shape>" +
                             EncodeGb2312(buff.strCollected) + "</Shape></OrvCAD>";

    // Written whole or not at all, by a new file in the entry's own folder
    // renamed over the old one (a link there is never followed): a failed
    // write leaves no half file, and no thumbnail is made for an entry that
    // has no drawing.
    const CString xmlPath = path + L".xml";
    if (!kvt::imglib::WriteEntryFile(xmlPath, text)) {
        CLogger::Instance()->Log(2, L"image library %s: not written (error %u)", xmlPath.GetString(),
                                 unsigned(GetLastError()));
        AfxMessageBox((CLang::Instance()->GetString(L"IDS_EXPORT_FAIL") + L"\n" + xmlPath).GetString(),
                      MB_OK | MB_ICONEXCLAMATION);
        return false;
    }

    if (pThumbnail) {
        // 90 x 90, the larger side over 86 pixels, the centre on (44, 44), y up.
        const float s = 86.f / side;
        Gdiplus::Bitmap bmp(90, 90);
        {
            Gdiplus::Graphics g(&bmp.qt());
            g.Clear(Gdiplus::Color(255, 255, 255, 255));
            g.ScaleTransform(s, -s);
            g.TranslateTransform(44 - (r.X + r.Width / 2) * s, (r.Y - r.Height / 2) * s + 44,
                                 Gdiplus::MatrixOrderAppend);
            for (CBaseShape* sh : sel)
                sh->DrawToGraphics(&g, PenColor(GetDocParam(), sh->GetPenIndex()), 0);
        }
        *pThumbnail = bmp.qt();
    }
    return true;
}
