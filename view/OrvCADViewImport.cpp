// The view's vector-file import (also replacing a vector group's file) and
// its picture command.
#include <QFileInfo>
#include <QImageReader>
#include <QWidget>

#include "BaseMarkMgr.h"
#include "CustOpenFileDlg.h"
#include "DocFileKind.h"
#include "Fonts.h"
#include "GroupShape.h"
#include "IniFile.h"
#include "Lang.h"
#include "MsgBox.h"
#include "OrvCADDoc.h"
#include "OrvCADView.h"
#include "Picture.h"
#include "ShapeArchive.h"
#include "UndoRecords.h"
#include "ViewFrameCalls.h"
#include "ViewSetFontsMsg.h"

namespace {
const wchar_t* const kDlgSection = L"CUSTOPENFILEDLG";
// Picture formats the insert dialog offers: label key and patterns.
struct PictureFilterRow {
    const wchar_t* pszKey;
    const wchar_t* pszPatterns;
};
constexpr PictureFilterRow kPictureFilters[] = {
    {L"IDS_FILTER_PIC_JPG", L"*.jpg;*.jpeg"}, {L"IDS_FILTER_PIC_BMP", L"*.bmp"},
    {L"IDS_FILTER_PIC_GIF", L"*.gif"},        {L"IDS_FILTER_PIC_PNG", L"*.png"},
    {L"IDS_FILTER_PIC_TIF", L"*.tif;*.tiff"}, {L"IDS_FILTER_PIC_EMF", L"*.emf"},
};

// Resolutions a picture file may name: 10 to 10000 dpi. Writers that know
// none put 1 dot per metre or 0 there, and damage puts anything; below 10 dpi
// a picture of 100 pixels is 25 cm wide, beyond a marking field, and above
// 10000 dpi a pixel (2.5 um) is far finer than a laser's spot.
constexpr double kMinPictureDpm = 10 / 0.0254;
constexpr double kMaxPictureDpm = 10000 / 0.0254;

bool PlausiblePictureDpm(int dpm)
{
    return dpm >= kMinPictureDpm && dpm <= kMaxPictureDpm;
}

// A resolution no picture has is taken as none: the axis takes the other
// axis's, so pixels stay square, or, with neither, what a file that names no
// resolution is read with.
void DropImplausibleResolution(QImage& img)
{
    const int x = img.dotsPerMeterX(), y = img.dotsPerMeterY();
    const bool xOk = PlausiblePictureDpm(x), yOk = PlausiblePictureDpm(y);
    if (xOk && yOk)
        return;
    const QImage unnamed(1, 1, QImage::Format_RGB32);
    img.setDotsPerMeterX(xOk ? x : yOk ? y : unnamed.dotsPerMeterX());
    img.setDotsPerMeterY(yOk ? y : xOk ? x : unnamed.dotsPerMeterY());
}

CString PictureFilter()
{
    CLang* lang = CLang::Instance();
    CString all;
    CString each;
    for (const PictureFilterRow& row : kPictureFilters) {
        all += (all.IsEmpty() ? L"" : L";") + CString(row.pszPatterns);
        each += lang->GetString(row.pszKey) + L" (" + row.pszPatterns + L")|" + row.pszPatterns + L"|";
    }
    return lang->GetString(L"IDS_FILTER_PICTURE") + L" (" + all + L")|" + all + L"|" + each + L"|";
}
}  // namespace

void COrvCADView::ImportVectorFile(int bReplace)
{
    auto* doc = dynamic_cast<COrvCADDoc*>(GetDocument());
    if (!doc)
        return;
    SetViewMode(1);
    CIniFile& ini = CBaseMarkMgr::InstanceOfIni(L"config/DlgPar.cfg");
    const CString filter = GetVectorFileFilter(true) + L"|";
    CCustOpenFileDlg dlg(TRUE, L"", L"", OFN_FILEMUSTEXIST, filter.GetString(), this, 0, FALSE, 0);
    dlg.m_nCenter = ini.GetInt(kDlgSection, L"nCenter", 1);
    dlg.m_nPreView = ini.GetInt(kDlgSection, L"nPreView", 0);
    dlg.m_nDxfInch = ini.GetInt(kDlgSection, L"nDxfInch", 0);
    if (dlg.DoModal() == IDOK) {
        const CString path = dlg.GetPathName();
        CGroupShape* old = nullptr;
        const std::vector<CBaseShape*> sel = doc->GetSelShapeArray();
        if (bReplace && sel.size() == 1 && sel.front()->GetShapeKind() == CAD_SHAPE_GROUP)
            old = static_cast<CGroupShape*>(sel.front());
        doc->ClearSelection();
        const bool refresh = !(old && old->m_nVecFilePar[0] != 0);
        const Gdiplus::RectF last = old ? old->GetRectangle() : Gdiplus::RectF{};
        // The old group goes in the import's own undo step, and only when the
        // file was read: an unreadable file leaves it in place.
        doc->SetReplacedGroup(old);
        CGroupShape* g = doc->LoadVectors(path, dlg.m_nDxfInch, dlg.m_nCenter != 0, refresh);
        if (bReplace && g) {
            if (old) {
                std::copy(std::begin(old->m_nVecFilePar), std::end(old->m_nVecFilePar), std::begin(g->m_nVecFilePar));
                g->m_strVecText = old->m_strVecText;
                g->m_bAutoLine = old->m_bAutoLine;
            }
            g->m_strSourcePath = path.GetString();
            if (g->m_bAutoLine)
                g->MakeAutoLine(0.1);
            g->SetLastGroupShapeRect(last);
            g->ReInitGroupDynaic();
            doc->ClearSelection();
            doc->SelectShape(g, false);
        } else if (bReplace && old) {
            doc->SelectShape(old, false);
        }
        m_bTrackerShown = 1;
        InvalidateShapeCache();
        Redraw();
    }
    ini.SetInt(kDlgSection, L"nCenter", dlg.m_nCenter ? 1 : 0);
    ini.SetInt(kDlgSection, L"nPreView", dlg.m_nPreView ? 1 : 0);
    ini.SetInt(kDlgSection, L"nDxfInch", dlg.m_nDxfInch ? 1 : 0);
    ini.Save();
    SetPickTool();
}

LRESULT COrvCADView::OnPictureFileDialog(WPARAM wParam, LPARAM lParam)
{
    if (wParam != 1 || !lParam)
        return 1;
    CCustOpenFileDlg dlg(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST, PictureFilter().GetString(), this, 0, FALSE, 5);
    dlg.m_nPreView = 1;
    if (dlg.DoModal() != IDOK)
        return 1;
    *reinterpret_cast<CString*>(lParam) = dlg.GetPathName();
    return 0;
}

void COrvCADView::SetPictureTool()
{
    SetViewMode(17);
    m_nToolState = 0;
    CString path;
    if (OnPictureFileDialog(1, reinterpret_cast<LPARAM>(&path)) == 0 && !path.IsEmpty())
        InsertPictureFile(path, this);
    SetPickTool();
}

bool COrvCADView::InsertPictureFile(CString path, CBaseView* pView)
{
    const QString qpath = QString::fromWCharArray(path.GetString());
    if (!dynamic_cast<COrvCADDoc*>(GetDocument()))
        return false;
    const auto refuse = [&path](const wchar_t* key) {
        AfxMessageBox((CLang::Instance()->GetString(key) + L"\n" + path).GetString(), MB_OK | MB_ICONEXCLAMATION);
        return false;
    };
    // Only regular files: a pipe or device would block the program.
    if (!QFileInfo(qpath).isFile())
        return refuse(L"IDS_PICTURE_BAD");
    // A picture a drawing file could not hold is refused before it is
    // decoded; one it holds is decoded whatever the reader's own limit.
    QImageReader reader(qpath);
    const QSize size = reader.size();
    const uint64_t pixels = size.isValid() ? uint64_t(size.width()) * uint64_t(size.height()) : 0;
    if (pixels > CShapeArchiveIn::kBudgetPixels)
        return refuse(L"IDS_PICTURE_TOO_LARGE");
    if (pixels > 0)
        reader.setAllocationLimit(int((pixels * CShapeArchiveIn::kBytesPerPixel >> 20) + 1));
    QImage img = reader.read();
    if (img.isNull())
        return refuse(L"IDS_PICTURE_BAD");
    DropImplausibleResolution(img);
    return InsertPictureImage(img, FileNameFromPath(path), pView) != nullptr;
}

CPicture* COrvCADView::InsertPictureImage(const QImage& probe, const CString& caption, CBaseView* pView)
{
    auto* doc = dynamic_cast<COrvCADDoc*>(GetDocument());
    if (!doc || probe.isNull())
        return nullptr;
    const double dpmx = probe.dotsPerMeterX() > 0 ? probe.dotsPerMeterX() : 96 / 0.0254;
    const double dpmy = probe.dotsPerMeterY() > 0 ? probe.dotsPerMeterY() : 96 / 0.0254;
    const float w = float(probe.width() * 1000.0 / dpmx), h = float(probe.height() * 1000.0 / dpmy);
    auto pic = std::make_unique<CPicture>();
    pic->SetDocView(doc, pView ? pView : this);
    pic->SetCaption(caption);
    pic->SetImage(probe, Gdiplus::RectF(-w / 2, h / 2, w, h));
    CPicture* p = pic.get();
    doc->AddShape(std::move(pic));
    doc->AddNewShape(p);
    doc->AddUndoItem(new CUND_Create(p, doc->GetShapeVector()));
    doc->ClearSelection();
    doc->SelectShape(p, false);
    doc->SetSelectionRect(p->GetRectangle());
    doc->RefreshObjectList();
    m_bTrackerShown = 1;
    InvalidateShapeCache();
    Redraw();
    return p;
}

LRESULT COrvCADView::OnSetFontsMsg(WPARAM wParam, LPARAM lParam)
{
    auto* fonts = reinterpret_cast<CFonts*>(wParam);
    const auto* rec = reinterpret_cast<const tagViewSetFonts*>(lParam);
    if (!fonts || !rec)
        return 0;
    fonts->SetFonts(rec->strText, rec->nValue, rec->strFont, rec->fp, rec->cp, rec->vp, 1, rec->nRebuild, false);
    InvalidateShapeCache();
    Redraw();
    return 0;
}

LRESULT COrvCADView::OnRedrawShapeMsg(WPARAM wParam, LPARAM)
{
    if (!wParam)
        return 0;
    InvalidateShapeCache();
    Redraw();
    return 0;
}
