// Dynamic-file groups: before a mark each is read again from its vector
// file, so the mark takes what the file holds now. The new content is read
// first; the old one goes only when the new one is there.
#include <algorithm>
#include <filesystem>

#include "FilledShape.h"
#include "GroupShape.h"
#include "Lang.h"
#include "Logger.h"
#include "MsgBox.h"
#include "OrvCADDoc.h"
#include "VectorReadRefusal.h"
#include "VectorReaders.h"

namespace {

bool FileExists(const std::wstring& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::path(path), ec);
}

void TellMissing(const std::wstring& path)
{
    CString text;
    text.Format(CLang::Instance()->GetString(L"IDS_FILE_NOTEXIST").GetString(), path.c_str());
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

void TellUnreadable(const CString& path)
{
    TellVectorReadRefusal(path, L"dynamic file");
}

// The settings of the group a new one replaces, and its place.
void TakeOver(CGroupShape& fresh, const CGroupShape& old, const Gdiplus::RectF& place)
{
    fresh.m_strSourcePath = old.m_strSourcePath;
    std::copy(std::begin(old.m_nVecFilePar), std::end(old.m_nVecFilePar), std::begin(fresh.m_nVecFilePar));
    fresh.m_strVecText = old.m_strVecText;
    fresh.m_bAutoLine = old.m_bAutoLine;
    fresh.SetPen(static_cast<unsigned char>(old.GetPenIndex()));
    if (fresh.m_bAutoLine)
        fresh.MakeAutoLine(0.1);
    fresh.SetLastGroupShapeRect(place);
    fresh.ReInitGroupDynaic();
}

}  // namespace

bool COrvCADDoc::ReloadFilledDynamicChildren(CFilledShape* filled)
{
    std::vector<size_t> dynamic;
    for (size_t i = 0; i < filled->GetChildCount(); ++i)
        if (auto* g = dynamic_cast<CGroupShape*>(filled->GetChild(i)); g && g->IsDynamicFile())
            dynamic.push_back(i);
    if (dynamic.empty())
        return true;
    const Gdiplus::RectF place = filled->GetRectangle();
    filled->DeleteFill(false);
    bool ok = true;
    int read = 0;
    for (size_t i : dynamic) {
        auto* old = static_cast<CGroupShape*>(filled->GetChild(i));
        if (!FileExists(old->m_strSourcePath)) {
            TellMissing(old->m_strSourcePath);
            continue;
        }
        const CString path(old->m_strSourcePath.c_str());
        std::unique_ptr<CGroupShape> fresh(LoadVectorFileCore(path));
        if (!fresh) {
            TellUnreadable(path);
            ok = false;
            continue;
        }
        fresh->SetDocView(this, old->GetShapeView());
        TakeOver(*fresh, *old, place);
        std::unique_ptr<CBaseShape> gone(filled->ReleaseChild(old));
        filled->InsertChild(i, fresh.release());
        ++read;
    }
    if (read != int(dynamic.size()))
        CLogger::Instance()->Log(3, L"CMainFrame::GetValidShapeList DynaicFileNum = %d CountNum = %d",
                                 int(dynamic.size()), read);
    // The fill comes back also when a file was not read: its outline stayed.
    filled->DoFill(0);
    return ok;
}

bool COrvCADDoc::ReloadDynamicFiles(bool bSelOnly)
{
    bool ok = true;
    // A copy: re-reading changes the list, and the new groups are not read again.
    const std::vector<CBaseShape*> shapes = GetShapeVector();
    const std::vector<CBaseShape*> selected = GetSelShapeArray();
    for (CBaseShape* shape : shapes) {
        if (!shape->IsVisible() || (bSelOnly && std::find(selected.begin(), selected.end(), shape) == selected.end()))
            continue;
        if (auto* filled = dynamic_cast<CFilledShape*>(shape)) {
            ok = ReloadFilledDynamicChildren(filled) && ok;
            continue;
        }
        auto* old = dynamic_cast<CGroupShape*>(shape);
        if (!old || shape->GetShapeKind() != CAD_SHAPE_GROUP || !old->IsDynamicFile())
            continue;
        if (!FileExists(old->m_strSourcePath)) {
            TellMissing(old->m_strSourcePath);
            continue;
        }
        const Gdiplus::RectF place = old->GetRectangle();
        // One undo step: the old group leaves the list only when the new one came.
        SetReplacedGroup(old);
        CGroupShape* fresh = LoadVectors(CString(old->m_strSourcePath.c_str()), 0, true, false);
        if (!fresh) {
            ok = false;  // the reader said why; the old group stays
            continue;
        }
        TakeOver(*fresh, *old, place);  // the old group lives on in the undo step
    }
    return ok;
}
