// New, open, save and close of the drawing document; G-code and HPGL export.
#include <unistd.h>

#include <sys/stat.h>
#include <cerrno>
#include <cstdlib>

#include "BaseFrame.h"
#include "BaseView.h"
#include "CodePage.h"
#include "DocFileKind.h"
#include "DocFrameLink.h"
#include "DrawingReadAhead.h"
#include "FileUtil.h"
#include "GCodeContext.h"
#include "Lang.h"
#include "Logger.h"
#include "MarkMgr.h"
#include "ModuleFolder.h"
#include "MsgBox.h"
#include "OrvCADDoc.h"
#include "ParaMgr.h"
#include "SameFile.h"
#include "UiThread.h"
#include "UndoRecords.h"
#include "VectorLimits.h"
#include "WinApp.h"

int NextDocumentNumber();

namespace {

// A view of the document is in an operation a save must not cut short.
bool IsViewBusy(const CDocument& doc)
{
    for (CView* v : doc.GetViews())
        if (auto* bv = dynamic_cast<CBaseView*>(v); bv && bv->m_bBusy)
            return true;
    return false;
}

CString Text(const wchar_t* key)
{
    return CLang::Instance()->GetString(key);
}

std::string Narrow(const CString& s)
{
    return kvt::WideToUtf8Str(s.GetString());
}

bool Exists(const CString& path)
{
    struct stat st {};
    return ::stat(Narrow(path).c_str(), &st) == 0;
}

// A save there can work: the file (when present) and its folder are writable.
bool Writable(const CString& path)
{
    const int slash = path.ReverseFind(L'/');
    const CString dir = slash > 0 ? path.Left(slash) : CString(slash == 0 ? L"/" : L".");
    if (::access(Narrow(dir).c_str(), W_OK) != 0)
        return false;
    return !Exists(path) || ::access(Narrow(path).c_str(), W_OK) == 0;
}

// The user learns that count shapes of the drawing at path were left out.
void TellShapesLeftOut(const CString& path, int count)
{
    CString text;
    text.Format(Text(L"IDS_OPEN_SHAPES_LEFT_OUT").GetString(), count, VECTOR_MAX_COORD_KM);
    text += L"\n" + path;
    // Told once the open is done: the drawing shows behind the message,
    // and a host's open is answered without waiting for the operator.
    kvt::PostToUiThread([text] { AfxMessageBox(text.GetString(), MB_OK | MB_ICONEXCLAMATION); });
}

}  // namespace

void COrvCADDoc::AssocFirstDev(bool bOnlyWithDevices)
{
    // A document bound to no card could never be marked from the main window.
    CBaseFrame* f = Frame();
    if (!f || !f->GetMarkMgr() || !CParaMgr::Instance()->m_SysPar.bAssocFirstDev)
        return;
    if (bOnlyWithDevices && !f->m_bDevicesPresent)
        return;
    if (f->GetMarkMgr()->GetDevNoByDocId(m_strPathName).IsEmpty())
        f->GetMarkMgr()->AssocDocToFirstDev(m_strPathName);
}

BOOL COrvCADDoc::OnNewDocument()
{
    if (IsAbleToUndo() || IsAbleToRedo()) {
        switch (kvt::ShowMessageBox(AfxGetMainWnd() ? AfxGetMainWnd()->m_hWnd : nullptr,
                                    Text(L"IDS_FILESAVE_STRING").GetString(), Text(L"IDS_FILESAVE_TITLE").GetString(),
                                    MB_YESNOCANCEL | MB_ICONQUESTION)) {
            case IDCANCEL:
                return FALSE;
            case IDYES:
                if (!DoFileSave())
                    return FALSE;
                break;
            default:
                break;
        }
    }
    DeleteAllShapes();
    if (!CBaseDoc::OnNewDocument())
        return FALSE;
    CString folder = s_strUntitledFolder;
    if (folder.IsEmpty())
        folder = CoreProgramFolder();
    if (!folder.IsEmpty() && folder.Right(1) == L"/")
        folder = folder.Left(folder.GetLength() - 1);
    CString name = Text(L"102");
    if (name.IsEmpty() || name == L"102")
        name = L"KvtApp";
    CString title, path;
    for (int guard = 0; guard < 100000; ++guard) {
        title.Format(L"%s%d", name.GetString(), m_nDocID);
        path = folder + L"/" + title + L".qdxx";
        if (!Exists(path))
            break;
        m_nDocID = NextDocumentNumber();
    }
    m_strPathName = path;
    SetTitle(title);
    AssocFirstDev(true);
    NewCore(FirstView());
    m_pCurShape = m_pPrevShape = nullptr;
    SetSelectionRect({});
    SetModifiedFlag(FALSE);
    Redraw();
    if (CBaseView* v = FirstView())
        v->FitNewDrawing(false);
    return TRUE;
}

BOOL COrvCADDoc::OnOpenDocument(LPCTSTR lpszPathName)
{
    if (!HasRight(0))
        return FALSE;
    SetSelectionRect({});
    const CString path = lpszPathName ? lpszPathName : L"";
    const DOC_FILE_KIND kind = GetDocFileKind(path);
    if (kind == DOCFILE_VECTOR)
        return OpenVectorDocument(path);
    if (kind != DOCFILE_NATIVE) {
        // Any other type is refused with a message, not opened empty.
        AfxMessageBox((Text(L"IDS_OPEN_UNKNOWN_TYPE") + L"\n" + path).GetString(), MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    std::vector<CBaseShape*> vec;
    // Shapes learn their document and view as they are read (what
    // AddNewShape tells them): a second pass over a large drawing costs.
    // A shape no view shows and no mark takes is left out, not the drawing.
    int leftOut = 0;
    Gdiplus::RectF earlier;
    CDrawingReadAhead::TakeBounds(earlier);  // what an earlier open left is forgotten
    if (!CFileUtil::LoadQdx(path, vec, this, NewShapeView(), &leftOut)) {
        CLogger::Instance()->Log(2, L"open %s: %s", path.GetString(), CFileUtil::GetLastError().GetString());
        AfxMessageBox((Text(L"IDS_CAILSM_FILE_OPENFAIL") + L"\n" + path).GetString(), MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    DeleteAllShapes();
    if (!vec.empty() && vec.front()->GetShapeKind() == CAD_SHAPE_DOCPARAM) {
        GetDocParam() = static_cast<CDocParamShape*>(vec.front())->m_param;
        // A file saved without pens takes the system pens, as a new drawing does.
        if (GetDocParam().GetPenList().empty())
            GetDocParam().GetPenList() = CParaMgr::Instance()->m_vecPens;
        delete vec.front();
        vec.erase(vec.begin());
    }
    AddShapes(vec);
    NewCore(FirstView());
    m_pCurShape = m_pPrevShape = nullptr;
    ClearSelection();
    SetModifiedFlag(FALSE);
    m_bJustOpened = true;
    Redraw();
    RefreshObjectList();
    if (CBaseView* v = FirstView()) {
        // A drawing read on another thread (a host's) was measured there.
        Gdiplus::RectF bounds;
        if (CDrawingReadAhead::TakeBounds(bounds))
            m_rcListKnown = bounds;
        v->FitNewDrawing(true);
        m_rcListKnown.reset();
    }
    if (leftOut > 0)
        TellShapesLeftOut(path, leftOut);
    return TRUE;
}

void COrvCADDoc::SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU)
{
    if (m_bVectorOpened) {
        // The drawing of "logo.dxf" is saved as "logo.qdxx" beside it; the
        // title stays the file's name and the vector file never joins the
        // recent files.
        m_bVectorOpened = false;
        CBaseDoc::SetPathName(lpszPathName, FALSE);
        m_strOpenedFrom = m_strPathName;
        const CString name = FileNameFromPath(m_strPathName);
        const int dot = name.Find(L'.');
        m_strPathName = m_strPathName.Left(m_strPathName.GetLength() - name.GetLength()) +
                        (dot < 0 ? name : name.Left(dot)) + L".qdxx";
        return;
    }
    // Saved elsewhere: no longer the file it was opened from.
    if (!m_bJustOpened && (!lpszPathName || m_strPathName != lpszPathName))
        m_strOpenedFrom.Empty();
    CBaseDoc::SetPathName(lpszPathName, bAddToMRU);
    if (!m_bJustOpened)
        return;
    m_bJustOpened = false;
    if (GetFileExtLower(m_strPathName) == L".qdx") {
        m_strOpenedFrom = m_strPathName;
        m_strPathName += L"x";
        SetTitle(m_strTitle + L"x");
    }
}

void COrvCADDoc::OnDocumentEvent(DocumentEvent deEvent)
{
    // The template sets the path after the open: only now is the card's
    // binding made under the name the document keeps.
    if (deEvent == onAfterOpenDocument)
        AssocFirstDev(false);
}

BOOL COrvCADDoc::IsOpenedFrom(LPCTSTR lpszPathName) const
{
    return CBaseDoc::IsOpenedFrom(lpszPathName) || kvt::IsSameFile(m_strOpenedFrom, lpszPathName);
}

BOOL COrvCADDoc::DoFileSave()
{
    // Refused before a file dialog could ask for a place it would not write.
    if (IsViewBusy(*this))
        return FALSE;
    // An untitled document in a folder it may not write to (an installed
    // program folder) asks for a place instead of failing.
    if (m_strPathName.IsEmpty() || !Writable(m_strPathName))
        return DoSave(nullptr);
    return DoSave(m_strPathName);
}

BOOL COrvCADDoc::OnSaveDocument(LPCTSTR lpszPathName)
{
    // A drag or a mark in the view would be cut short (auto-save waits too).
    if (IsViewBusy(*this))
        return FALSE;
    const CString path = lpszPathName ? lpszPathName : L"";
    CLogger::Instance()->Log(3, L"filename = %s", path.GetString());
    // A drawing written over a DXF (or any file of another type) would open
    // nowhere any more: only drawing files are written.
    if (GetDocFileKind(path) != DOCFILE_NATIVE) {
        CLogger::Instance()->Log(2, L"save %s refused: not a drawing file", path.GetString());
        AfxMessageBox((Text(L"IDS_SAVE_NOT_DRAWING_FILE") + L"\n" + path).GetString(), MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    // The drawing goes to a temporary file renamed over the old one: a failed
    // write leaves the old file and the modified flag.
    if (!CFileUtil::SaveQdx(path, GetDocParam(), GetShapeList())) {
        CLogger::Instance()->Log(2, L"save %s: %s", path.GetString(), CFileUtil::GetLastError().GetString());
        AfxMessageBox((Text(L"IDS_FILE_SAVE_FAIL") + L"\n" + path).GetString(), MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    if (m_bQuietSave)
        return TRUE;
    SetModifiedFlag(FALSE);
    // The marking lists follow the new name: every card keeps the document.
    if (path != m_strPathName)
        if (CBaseFrame* f = Frame(); f && f->GetMarkMgr())
            f->GetMarkMgr()->MoveDocBindings(m_strPathName, path);
    return TRUE;
}

void COrvCADDoc::OnCloseDocument()
{
    CBaseFrame* f = Frame();
    if (f && f->GetMarkMgr())
        f->GetMarkMgr()->DelMarkState(m_strPathName);
    CBaseDoc::OnCloseDocument();  // this object is gone after it
    if (f && f->GetAllDocs().empty() && s_pFrameLink)
        s_pFrameLink->OnLastDocumentClosed();
}

void COrvCADDoc::FileSave()
{
    DoFileSave();
}

void COrvCADDoc::FileSaveAs()
{
    if (!IsViewBusy(*this))
        DoSave(nullptr);
}

void COrvCADDoc::FileClose()
{
    if (SaveModified())
        OnCloseDocument();
}

int COrvCADDoc::ExportGCode(const CString& path)
{
    return ExportVectors(path, true);
}

int COrvCADDoc::ExportPlt(const CString& path)
{
    return ExportVectors(path, false);
}

int COrvCADDoc::ExportVectors(const CString& path, bool bGCode)
{
    // Written aside and renamed over the old file only when whole: a write
    // that fails (a full disk) keeps the file it was to replace.
    const std::string target = Narrow(path);
    std::string tmp = target + ".export-XXXXXX";
    const int fd = ::mkstemp(tmp.data());
    const auto fail = [&] {
        if (fd >= 0)
            ::unlink(tmp.c_str());
        AfxMessageBox((Text(L"IDS_EXPORT_FAIL") + L"\n" + path).GetString(), MB_OK | MB_ICONEXCLAMATION);
        return -1;
    };
    if (fd < 0)
        return fail();
    struct stat old {};
    ::fchmod(fd, ::stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644);
    ::close(fd);
    GCodeContext ctx(path.GetString());
    ctx.bGCode = bGCode ? 1 : 0;
    ctx.out.open(tmp, std::ios::binary | std::ios::trunc);
    if (!ctx.out)
        return fail();
    ctx.WriteLine(bGCode ? L"%%" : L"IN;");
    for (CBaseShape* s : GetShapeVector())
        s->ExportGCodeToBuff(&ctx);
    ctx.out << (bGCode ? "M02" : "SP0;");
    ctx.out.close();
    if (ctx.out.fail() || ::rename(tmp.c_str(), target.c_str()) != 0)
        return fail();
    return 0;
}

void COrvCADDoc::CheckAutoSave()
{
    // Only a document that has its file: an untitled one is never written unasked.
    if (IsModified() && GetDocFileKind(m_strPathName) == DOCFILE_NATIVE && Exists(m_strPathName))
        OnSaveDocument(m_strPathName);
}
