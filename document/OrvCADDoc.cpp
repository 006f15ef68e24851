#include "OrvCADDoc.h"

#include <algorithm>
#include <unordered_set>

#include "BaseFrame.h"
#include "BaseTool.h"
#include "BaseView.h"
#include "CommandIds.h"
#include "DlgObjList_ModifyCaption.h"
#include "DocFrameLink.h"
#include "Lang.h"
#include "LoadingNotice.h"
#include "ParaMgr.h"
#include "ShapeTypeText.h"
#include "UndoRecords.h"
#include "WinApp.h"

IMPLEMENT_DYNCREATE(COrvCADDoc, CBaseDoc)

CDocFrameLink* COrvCADDoc::s_pFrameLink = nullptr;
CString COrvCADDoc::s_strUntitledFolder;

namespace {
int g_nNextDocID = 1;  // shared by construction and untitled names
}

int NextDocumentNumber()
{
    return g_nNextDocID++;
}

COrvCADDoc::COrvCADDoc()
{
    const std::vector<tagPenPar>& pens = CParaMgr::Instance()->m_vecPens;
    GetDocParam().SetPenList(pens.data(), int(pens.size()));
    m_nDocID = NextDocumentNumber();
}

COrvCADDoc::~COrvCADDoc()
{
    if (s_pFrameLink)
        s_pFrameLink->DocumentGone(this);
    CLoadingNotice::Close(m_pShowDlg);
}

std::vector<std::unique_ptr<CBaseShape>>& COrvCADDoc::Clipboard()
{
    static std::vector<std::unique_ptr<CBaseShape>> clip;
    return clip;
}

CBaseFrame* COrvCADDoc::Frame() const
{
    return dynamic_cast<CBaseFrame*>(AfxGetMainWnd());
}

bool COrvCADDoc::HasRight(int nRight) const
{
    CBaseFrame* f = Frame();
    return !f || f->IsHaveUserPower(nRight);
}

void COrvCADDoc::Redraw()
{
    for (CView* v : GetViews())
        v->Invalidate();
    if (CBaseFrame* f = Frame())
        f->m_bRedraw = 1;
}

void COrvCADDoc::DeleteContents()
{
    m_pCurShape = m_pPrevShape = nullptr;
    CBaseDoc::DeleteContents();
}

void COrvCADDoc::ForgetShapes()
{
    // Shapes an undo or redo took out are still alive (their record holds
    // them), so their GUIDs can be read.
    if (m_pCurShape && !IsFoundByGUID(m_pCurShape))
        m_pCurShape = nullptr;
    if (m_pPrevShape && !IsFoundByGUID(m_pPrevShape))
        m_pPrevShape = nullptr;
}

tagUndoShapeLists* COrvCADDoc::AppendShapes(const std::vector<CBaseShape*>& shapes)
{
    tagShapeListDiff diff;
    for (CBaseShape* s : shapes) {
        diff.vecAdded.emplace_back(GetShapeList().size(), s);
        AppendToList(s);
        AddNewShape(s);
    }
    tagUndoShapeLists* p = ListPayload(std::move(diff));
    p->vecShapes = shapes;
    return p;
}

tagUndoShapeLists* COrvCADDoc::ListPayload(tagShapeListDiff diff)
{
    auto* p = new tagUndoShapeLists;
    p->diff = std::move(diff);
    p->diff.bValid = true;
    return p;
}

// ---- undo ----

void COrvCADDoc::AddUndoItem(CUND_Base* rec)
{
    GetCore()->AddUndoItem(rec);
    SetModifiedFlag(TRUE);
}

bool COrvCADDoc::OnEditUndo()
{
    return RunUndoStep(false);
}

bool COrvCADDoc::OnEditRedo()
{
    return RunUndoStep(true);
}

bool COrvCADDoc::RunUndoStep(bool redo)
{
    CCore* core = GetCore();
    // A move of exactly the selection shifts its frame; anything else
    // measures the selection again.
    const auto* move = dynamic_cast<const CUND_Move*>(redo ? core->PeekRedo() : core->PeekUndo());
    const bool shift = move && MovesSelection(*move->GetPayload());
    const bool done = redo ? core->OnEditRedo() : core->OnEditUndo();
    if (!done)
        return false;
    ForgetShapes();
    if (shift) {
        const float sign = redo ? 1.f : -1.f;
        m_rcSelect.X += sign * move->GetPayload()->fX;
        m_rcSelect.Y += sign * move->GetPayload()->fY;
    } else {
        UpdateSelectionRect();
    }
    Redraw();
    RefreshObjectList();
    ShowSelectionStatus();
    return true;
}

bool COrvCADDoc::MovesSelection(const tagUndoShapeParams& p)
{
    const std::vector<CBaseShape*>& sel = SelectionList();
    if (sel.empty() || sel.size() != p.vecGUID.size())
        return false;
    for (size_t i = 0; i < sel.size(); ++i)
        if (sel[i]->IsLocked() || sel[i]->GetBaseID() != p.vecGUID[i])
            return false;
    return true;
}

bool COrvCADDoc::IsAbleToUndo() const
{
    return GetCore()->IsAbleToUndo();
}
bool COrvCADDoc::IsAbleToRedo() const
{
    return GetCore()->IsAbleToRedo();
}

// ---- clipboard ----

void COrvCADDoc::SwitchToPickTool()
{
    // Copy and paste work on the selection: a drawing tool in the middle of
    // a shape is ended first.
    for (CView* v : GetViews())
        if (auto* view = dynamic_cast<CBaseView*>(v)) {
            if (!view->m_pCurTool || view->m_pCurTool->GetCadToolKind() != CAD_TOOL_PICK)
                view->SendMessage(WM_COMMAND, ID_TOOL_PICK, 0);
            return;
        }
}

int COrvCADDoc::CopyToClipboard()
{
    SwitchToPickTool();
    auto& clip = Clipboard();
    for (auto& s : clip)
        s->FreeShapePtr();
    clip.clear();
    for (CBaseShape* s : GetSelShapeArray()) {
        std::unique_ptr<CBaseShape> c(s->Clone());
        c->SetCaption(s->GetCaption());
        clip.push_back(std::move(c));
    }
    m_ptPasteOffset[0] = m_ptPasteOffset[1] = 0;
    return 1;
}

int COrvCADDoc::PasteFromClipboard()
{
    SwitchToPickTool();
    PasteShapes();
    Redraw();
    return 1;
}

void COrvCADDoc::PasteShapes()
{
    const auto& clip = Clipboard();
    if (clip.empty())
        return;
    const tagDrawPar& dp = CParaMgr::Instance()->m_DrawPar;
    m_ptPasteOffset[0] = std::clamp(m_ptPasteOffset[0] + dp.fPasteOx, -100000.0f, 100000.0f);
    m_ptPasteOffset[1] = std::clamp(m_ptPasteOffset[1] + dp.fPasteOy, -100000.0f, 100000.0f);
    ClearSelection();
    std::vector<CBaseShape*> pasted;
    const CString copyText = CLang::Instance()->GetString(L"IDS_COPY");
    for (const auto& c : clip) {
        CBaseShape* s = c->Clone();
        // A shape without a name is known by its kind: "Copy(Rectangle)", not "Copy()".
        s->SetCaption(copyText + L"(" + ShapeDisplayName(c.get()) + L")");
        s->Move(m_ptPasteOffset[0], m_ptPasteOffset[1]);
        pasted.push_back(s);
    }
    AddUndoItem(new CUND_Paste(AppendShapes(pasted)));
    for (CBaseShape* s : pasted) {
        s->SetSelectFlag(1, true);
        SelectionList().push_back(s);
    }
    OnSelectionChanged();
    RefreshObjectList();
}

// ---- captions and pens ----

void COrvCADDoc::EditShapeCaption(CBaseShape* shape)
{
    CDlgObjList_ModifyCaption dlg;
    if (shape)
        dlg.m_strCaption = shape->GetCaption();
    if (dlg.DoModal() != IDOK)
        return;
    SetSelectionCaption(dlg.m_strCaption);
    RefreshObjectList();
}

void COrvCADDoc::SetSelectionCaption(const CString& caption)
{
    // Names are saved with the drawing: a change must not be lost at close.
    bool changed = false;
    for (CBaseShape* s : GetSelShapeArray())
        if (s->GetCaption() != caption) {
            s->SetCaption(caption);
            SetModifiedFlag(TRUE);
            changed = true;
        }
    // The property pane shows the name too.
    if (changed)
        NotifyPropertyPane(1);
}

void COrvCADDoc::SetSelectionPen(unsigned char pen)
{
    const std::vector<CBaseShape*> sel = GetSelShapeArray();
    // Pens decide the marking and are saved with the drawing: one undo step.
    auto* p = new tagUndoShapeParams;
    p->vecNew.push_back(pen);
    const auto setPen = [&](CBaseShape* s) {
        if (s->GetPenIndex() == pen)
            return;
        p->vecGUID.push_back(s->GetBaseID());
        p->vecOld.push_back(s->GetPenIndex());
        s->SetPen(pen);
    };
    for (CBaseShape* s : sel)
        if (!s->IsLocked())
            setPen(s);
    if (sel.size() == 1 && sel.front()->m_bFollow)
        for (const GUID& id : sel.front()->m_vecLinkGUID)
            if (CBaseShape* l = GetShapeByUUID(id))
                setPen(l);
    if (p->vecGUID.empty()) {
        delete p;
        return;
    }
    AddUndoItem(new CUND_Pen(p));
    SetModifiedFlag(TRUE);
    m_nCurPen = pen;
    Redraw();  // the shapes take the pen's colour
}

void COrvCADDoc::RefreshObjectList()
{
    if (s_pFrameLink)
        s_pFrameLink->RefreshObjectList(1);
}

// ---- deletion ----

namespace {
bool SameKindLeft(const std::vector<CBaseShape*>& list, int kind)
{
    return std::any_of(list.begin(), list.end(), [kind](CBaseShape* s) { return s->GetShapeKind() == kind; });
}

// Takes the shapes of gone out of the list and the selection; the diff
// holds each with its former place, for the undo record.
tagShapeListDiff TakeOutOfList(std::vector<CBaseShape*>& list, std::vector<CBaseShape*>& selection,
                               const std::unordered_set<CBaseShape*>& gone)
{
    tagShapeListDiff diff;
    std::vector<CBaseShape*> kept;
    kept.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        if (gone.count(list[i]))
            diff.vecRemoved.emplace_back(i, list[i]);
        else
            kept.push_back(list[i]);
    }
    if (!diff.vecRemoved.empty()) {
        list.swap(kept);
        std::erase_if(selection, [&](CBaseShape* s) { return gone.count(s) != 0; });
    }
    return diff;
}
}  // namespace

int COrvCADDoc::DeleteSelected()
{
    // What leaves: the unlocked selected shapes, their linked shapes (locked
    // too) and the masters of linked ones.
    std::unordered_set<CBaseShape*> gone;
    std::vector<GUID> linkIds;
    for (CBaseShape* s : GetSelShapeArray()) {
        linkIds.insert(linkIds.end(), s->m_vecLinkGUID.begin(), s->m_vecLinkGUID.end());
        if (s->m_nLinkFlag)
            linkIds.push_back(s->m_guidMaster);
        if (!s->IsLocked())
            gone.insert(s);
    }
    DeleteWithLinks(gone, linkIds);
    return 0;
}

int COrvCADDoc::DeleteShape(CBaseShape* shape)
{
    // The shape (when unlocked) and its linked shapes; its master stays.
    std::unordered_set<CBaseShape*> gone;
    std::vector<GUID> linkIds;
    if (shape) {
        linkIds = shape->m_vecLinkGUID;
        if (!shape->IsLocked())
            gone.insert(shape);
    }
    DeleteWithLinks(gone, linkIds);
    return 0;
}

void COrvCADDoc::DeleteWithLinks(std::unordered_set<CBaseShape*>& gone, const std::vector<GUID>& linkIds)
{
    std::vector<CBaseShape*>& list = ShapeList();
    for (const GUID& id : linkIds)
        for (CBaseShape* s : list)
            if (s->GetBaseID() == id)
                gone.insert(s);
    tagShapeListDiff diff = TakeOutOfList(list, SelectionList(), gone);
    if (!diff.vecRemoved.empty()) {
        for (const auto& r : diff.vecRemoved) {
            r.second->SetSelectFlag(0, false);
            // The automatic numbering of a kind restarts when its last shape goes.
            if (!SameKindLeft(list, r.second->GetShapeKind()))
                r.second->AllDelCountNum();
        }
        AddUndoItem(new CUND_Delete(ListPayload(std::move(diff))));
    }
    ForgetShapes();
    SetSelectionRect({});
    // The shaping's sources may have gone: it starts again from a new choice.
    EnableOverlayButton(false);
    Redraw();
    RefreshObjectList();
}

int COrvCADDoc::DeleteAllShapes()
{
    // Records may name the shapes: the core goes with them.
    m_pCurShape = m_pPrevShape = nullptr;
    if (GetShapeVector().empty() && !GetCore()->IsAbleToUndo() && !GetCore()->IsAbleToRedo())
        return 0;
    DeleteContents();
    return 0;
}
