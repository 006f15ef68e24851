// COrvCADView: tool switching, finishing commands, and the services the
// tools ask of the view (CSketchHost, CPickToolHost).
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "BaseDoc.h"
#include "BaseFrame.h"
#include "BezierCurveTool.h"
#include "CircleTool.h"
#include "CommandTable.h"
#include "Core.h"
#include "CutTool.h"
#include "DelayedTimerTool.h"
#include "DlgScrew.h"
#include "EditTool.h"
#include "EllipseArcTool.h"
#include "EncoderDistanceTool.h"
#include "ExtAxiTool.h"
#include "FontsTool.h"
#include "InputTool.h"
#include "Lang.h"
#include "MsgBox.h"
#include "OrvCADDoc.h"
#include "OrvCADView.h"
#include "OrvDrawParam.h"
#include "OutputTool.h"
#include "ParaMgr.h"
#include "PointTool.h"
#include "PolyLineTool.h"
#include "PolygonTool.h"
#include "RectangleTool.h"
#include "SortTool.h"
#include "UndoRecords.h"
#include "ViewFrameCalls.h"

namespace {
// Status texts of the drawing tools by kind.
// Tools whose clicks place, pick or order rather than transform: the
// transform pages have nothing to act on meanwhile.
bool DisablesTransformPages(int kind)
{
    static const int kKinds[] = {CAD_TOOL_EDITNODE, CAD_TOOL_TEXT,    CAD_TOOL_BARCODE, CAD_TOOL_TIMER,  CAD_TOOL_INPUT,
                                 CAD_TOOL_OUTPUT,   CAD_TOOL_ENCODER, CAD_TOOL_SORT,    CAD_TOOL_EXTAXIS};
    return std::find(std::begin(kKinds), std::end(kKinds), kind) != std::end(kKinds);
}

// Null means that the tool has no text of its own, and SwitchTool then leaves the status bar
// alone.
const wchar_t* StatusKey(int kind)
{
    switch (kind) {
        case CAD_TOOL_POLYLINE:
            return L"IDS_LINERIT_DRAW";
        case CAD_TOOL_CIRCLE:
            return L"IDS_CIRCLE_DRAW";
        case CAD_TOOL_ELLIPSE:
            return L"IDS_ECLLI_DRAW";
        case CAD_TOOL_RECTANGLE:
            return L"IDS_REC_DRAW";
        case CAD_TOOL_CURVE:
            return L"IDS_CURVE_DRAW";
        case CAD_TOOL_TEXT:
            return L"IDS_TEXT_DRAW";
        case CAD_TOOL_BARCODE:
            return L"IDS_TBARCODE_DRAW";
        case CAD_TOOL_POLYGON:
            return L"IDS_POLY_DRAW";
        case CAD_TOOL_POINT:
            return L"IDS_POINT_DRAW";
        case CAD_TOOL_TIMER:
            return L"IDS_DELAY_DRAW";
        case CAD_TOOL_INPUT:
            return L"IDS_INPORT_DRAW";
        case CAD_TOOL_OUTPUT:
            return L"IDS_OUTPORT_DRAW";
        case CAD_TOOL_ENCODER:
        case CAD_TOOL_EXTAXIS:
            return L"IDS_ENCODEDIT_DRAW";
        default:
            return nullptr;
    }
}

// Y is the top edge and grows upwards, so a rectangle covers Y - Height to Y. For (0, 10, 5, 4)
// and (3, 12, 4, 3) the tops give 12, the bottoms 6 and 9 give 6, and the result is (0, 12, 7, 6).
Gdiplus::RectF Union(const Gdiplus::RectF& a, const Gdiplus::RectF& b)
{
    const float left = std::min(a.X, b.X), top = std::max(a.Y, b.Y);
    const float right = std::max(a.X + a.Width, b.X + b.Width), bottom = std::min(a.Y - a.Height, b.Y - b.Height);
    return Gdiplus::RectF(left, top, right - left, top - bottom);
}
}  // namespace

// 0 stands for no tool, so callers can compare kinds without a null check.
int COrvCADView::GetToolKind() const
{
    return m_pCurTool ? m_pCurTool->GetCadToolKind() : 0;
}

// Hides the sort bar on each call, which is why StartSortTool sets the mode itself.
void COrvCADView::SetViewMode(int mode)
{
    m_nViewMode = mode;
    CViewFrameCalls::Get().HideSortBar();
    Redraw();
}

void COrvCADView::CommonSwitch(int kind)
{
    SetViewMode(kind);
    m_nToolState = 0;
}

// The common way to make a drawing tool current. Each tool's constructor takes the view twice,
// then whatever extra arguments the caller gives, such as the text tools' flag and initial text.
template <class T, class... A>
void COrvCADView::SwitchTool(int kind, A&&... args)
{
    CommonSwitch(kind);
    // The old tool is destroyed before the new one is built. With the assignment alone, the new
    // constructor would run while the old tool still existed, and the old destructor would run
    // after it.
    m_pCurTool.reset();
    m_pCurTool = std::make_unique<T>(this, this, std::forward<A>(args)...);
    // OnEndDraw saves this kind, so that the command can be repeated from the pick tool.
    m_nLastCmdKind = kind;
    if (kind == CAD_TOOL_POINT)
        m_nMenuToolKind = kind;
    if (IsFigureTool(kind))
        if (CBaseDoc* doc = GetDocument()) {
            auto* drawing = dynamic_cast<COrvCADDoc*>(doc);
            // Read before clearing, since afterwards the selection is empty and nobody would be
            // told that it had changed.
            const bool had = !doc->GetSelection().empty();
            if (drawing)
                drawing->ClearSelection();
            else
                doc->ClearSelection();
            m_bTrackerShown = 0;
            // The object list, the properties pane and the handles let go of
            // it too: a value applied in the pane would go nowhere.
            if (drawing && had)
                drawing->OnSelectionChanged();
        }
    if (DisablesTransformPages(kind))
        if (auto* doc = dynamic_cast<COrvCADDoc*>(GetDocument()))
            doc->EnableTransformPages(0);
    if (const wchar_t* key = StatusKey(kind))
        CViewFrameCalls::Get().SetStatusText(0, CLang::Instance()->GetString(key));
}

void COrvCADView::SetPickTool()
{
    CommonSwitch(CAD_TOOL_PICK);
    // Must come while the node-edit tool is still current; the next step destroys it.
    if (m_pCurTool && m_pCurTool->GetCadToolKind() == CAD_TOOL_EDITNODE)
        PaintWindow(1);
    // A pick tool already current is kept with its state instead of being rebuilt.
    if (!m_pCurTool || m_pCurTool->GetCadToolKind() != CAD_TOOL_PICK) {
        m_pCurTool.reset();
        m_pCurTool = std::make_unique<CPickTool>(this, this);
    }
    // A second pick tool, separate from the current one, is made once and then kept while other
    // tools come and go.
    if (!m_pPickTool)
        m_pPickTool = std::make_unique<CPickTool>(this, this);
}

// Unlike SetPickTool, this also tells the frame that the pick tool was chosen.
void COrvCADView::ReturnToPick()
{
    SetPickTool();
    CViewFrameCalls::Get().ToolChosen(CAD_TOOL_PICK);
}

void COrvCADView::StartOffset()
{
    SetPickTool();
    // Has to follow SetPickTool, which sets the pick mode. The pick tool stays current while the
    // view mode is 0.
    SetViewMode(0);
    m_nToolState = 0;
}

// True means that the offset was handed to the document, not that it produced a shape. The frame
// is asked for its values only when there is a selection; if it gives none, nothing is changed.
bool COrvCADView::OffsetAtPoint(const tagPOINTF& pt)
{
    auto* doc = dynamic_cast<COrvCADDoc*>(GetDocument());
    float length = 0;
    bool deleteOld = false, arcTransition = false;
    if (!doc || !doc->HasSelection(1, false) ||
        !CViewFrameCalls::Get().GetOffsetValues(length, deleteOld, arcTransition))
        return false;
    doc->OffsetSelectionAtPoint(pt, length, deleteOld, arcTransition);
    return true;
}

void COrvCADView::SetEditTool()
{
    SwitchTool<CEditTool>(CAD_TOOL_EDITNODE);
}
void COrvCADView::SetPolyLineTool()
{
    SwitchTool<CPolyLineTool>(CAD_TOOL_POLYLINE);
}
void COrvCADView::SetCircleTool()
{
    SwitchTool<CCircleTool>(CAD_TOOL_CIRCLE);
}
void COrvCADView::SetEllipseArcTool()
{
    SwitchTool<CEllipseArcTool>(CAD_TOOL_ELLIPSE);
}
void COrvCADView::SetRectangleTool()
{
    SwitchTool<CRectangleTool>(CAD_TOOL_RECTANGLE);
}
void COrvCADView::SetBezierCurveTool()
{
    SwitchTool<CBezierCurveTool>(CAD_TOOL_CURVE);
}
void COrvCADView::SetPolygonTool()
{
    SwitchTool<CPolygonTool>(CAD_TOOL_POLYGON);
}
void COrvCADView::SetPointTool()
{
    SwitchTool<CPointTool>(CAD_TOOL_POINT);
}

void COrvCADView::SetDelayTimerTool()
{
    SwitchTool<CDelayedTimerTool>(CAD_TOOL_TIMER);
}
void COrvCADView::SetInputPortTool()
{
    SwitchTool<CInputTool>(CAD_TOOL_INPUT);
}
void COrvCADView::SetOutputPortTool()
{
    SwitchTool<COutputTool>(CAD_TOOL_OUTPUT);
}
void COrvCADView::SetEncoderDistanceTool()
{
    SwitchTool<CEncoderDistanceTool>(CAD_TOOL_ENCODER);
}
void COrvCADView::SetExtAxisTool()
{
    SwitchTool<CExtAxiTool>(CAD_TOOL_EXTAXIS);
}

void COrvCADView::SetTextTool()
{
    // Text and barcode share one tool class; the flag tells them apart.
    SwitchTool<CFontsTool>(CAD_TOOL_TEXT, false, CLang::Instance()->GetString(L"IDS_NEW_TEXT"));
}

void COrvCADView::SetBarcodeTool()
{
    SwitchTool<CFontsTool>(CAD_TOOL_BARCODE, true, CLang::Instance()->GetString(L"IDS_NEW_BARCODE"));
    m_nLastCmdKind = CAD_TOOL_BARCODE;
}

void COrvCADView::StartSortTool()
{
    // The sort toolbar stays: the frame's sort command shows it.
    m_nViewMode = CAD_TOOL_SORT;
    m_nToolState = 0;
    // Done by hand instead of through SwitchTool, which would hide the sort bar. The last command
    // kind therefore stays as it was, and the selection is not cleared here.
    m_pCurTool.reset();
    m_pCurTool = std::make_unique<CSortTool>(this, this);
    if (auto* doc = dynamic_cast<COrvCADDoc*>(GetDocument()))
        doc->EnableTransformPages(0);
    Redraw();
    CViewFrameCalls::Get().SetStatusText(0, CLang::Instance()->GetString(L"IDS_SORT_DRAW"));
}

void COrvCADView::DrawSpiral()
{
    CBaseDoc* doc = GetDocument();
    CBaseShape* target = nullptr;
    if (doc) {
        const std::vector<CBaseShape*>& sel = doc->GetSelection();
        // Walks the document's list, so its order decides and not the order of selecting: with
        // shapes A, B, C and C selected before B, the target is B. Locked shapes and those that
        // are not real are passed over.
        for (CBaseShape* s : doc->GetShapeVector())
            if (std::find(sel.begin(), sel.end(), s) != sel.end() && !s->IsLocked() && s->IsRealShape()) {
                target = s;
                break;
            }
    }
    if (!target) {
        AfxMessageBox(CLang::Instance()->GetString(L"IDS_SELECT_ENTITY").GetString(), MB_OK);
        return;
    }
    // Noted only once a target is found, so a refused call does not become the command to repeat.
    m_nLastCmdKind = CommandRepeatCode(ID_DRAW_SPIRAL);
    CDlgScrew dlg;
    // The dialog starts from the shared spiral parameters and works on the target through the
    // pointers set here.
    dlg.SetParam(COrvDrawParam::Instance().m_screwPar);
    dlg.m_pDoc = doc;
    dlg.m_pView = this;
    dlg.m_pHost = this;
    dlg.m_pShape = target;
    dlg.DoModal();
}

void COrvCADView::OnDrawSpiral()
{
    DrawSpiral();
    // Reached even when no shape was fit and only the message was shown.
    CViewFrameCalls::Get().ToolChosen(CAD_TOOL_PICK);
}

void COrvCADView::OnUpdateDrawSpiral(CCmdUI* pCmdUI)
{
    pCmdUI->SetText(CLang::Instance()->GetString(L"MENU_DRAW_SCREW"));
    pCmdUI->Enable(!m_pFrame || m_pFrame->IsHaveUserPower(3));
}

void COrvCADView::OnEndDraw()
{
    const int k = GetToolKind();
    // Having no tool, the kinds 2, 3 and 10, and those above 15 are left alone by this command.
    if (k <= 0 || k > 15 || k == 2 || k == 3 || k == 10)
        return;
    if (k == CAD_TOOL_PICK) {
        // Back on the pick tool through the repeat toggle the remembered
        // command is already saved: keep it, so that it runs again.
        if (m_nLastCmdKind != 1)
            m_nSavedCmdKind = m_nLastCmdKind;
        // With a last kind of 6, the saved kind becomes 6 and the last 1 before the repeat runs.
        // If the last kind is already 1, the saved 6 is left as it is.
        m_nLastCmdKind = 1;
        OnRepeatCommand();
        return;
    }
    // The polyline and the curve go through their own finishing commands, which call the tool's
    // EndDraw before it is destroyed.
    if (k == CAD_TOOL_POLYLINE) {
        OnFinishPolyLine();
        return;
    }
    if (k == CAD_TOOL_CURVE) {
        OnFinishCurve();
        return;
    }
    // Tools that get here have no finishing call: they are dropped as they stand and a new pick
    // tool takes over.
    SetViewMode(1);
    m_nToolState = 0;
    m_pCurTool.reset();
    m_pCurTool = std::make_unique<CPickTool>(this, this);
}

void COrvCADView::OnEndDrawShortcut()
{
    OnEndDraw();
    // One press of Space is one step: its release must not toggle again.
    m_bSpaceUpTaken = true;
}

// The finishing commands come from the tools' own menus, but a shortcut may
// send them with another tool current: each checks the tool's kind first.
void COrvCADView::OnFinishPolyLine()
{
    if (GetToolKind() != CAD_TOOL_POLYLINE)
        return;
    // The kind check above is what makes this cast valid, so no other tool class may report the
    // polyline kind.
    static_cast<CPolyLineTool*>(m_pCurTool.get())->EndDraw();
    ReturnToPick();
}

void COrvCADView::OnInputCoordinates()
{
    if (GetToolKind() != CAD_TOOL_POLYLINE)
        return;
    // Redraws only when the tool reports that a point was entered.
    if (static_cast<CPolyLineTool*>(m_pCurTool.get())->InputPoint())
        Redraw();
}

void COrvCADView::OnFinishCurve()
{
    if (GetToolKind() != CAD_TOOL_CURVE)
        return;
    static_cast<CBezierCurveTool*>(m_pCurTool.get())->EndDraw();
    ReturnToPick();
}

void COrvCADView::OnCloseFinishCurve()
{
    if (GetToolKind() != CAD_TOOL_CURVE)
        return;
    static_cast<CBezierCurveTool*>(m_pCurTool.get())->EndCDraw();
    ReturnToPick();
}

// ---- CSketchHost ----

QRectF COrvCADView::BandDeviceRect() const
{
    // The band is kept in drawing coordinates and mapped at each call, so the rectangle follows
    // the current zoom and position. Without a band the result is a null rectangle.
    if (m_bBand)
        return GetMapping().map(m_pathBand).boundingRect();
    return QRectF();
}

void COrvCADView::InvalidateDeviceRect(const QRectF& r)
{
    QWidget* w = GetClientWidget();
    // The rectangle is rounded outwards and widened by 3 pixels, because a path's bounds leave out
    // the pen's width. From (10.2, 20.7) sized 5 by 5 it becomes (10, 20) sized 6 by 6, then (7,
    // 17) sized 12 by 12. A level or upright line passes the null test, as only one of its sizes
    // is 0.
    if (w && !r.isNull())
        w->update(r.toAlignedRect().adjusted(-3, -3, 3, 3));
}

// A null path hides the band. The path is copied, so the caller's may go at once.
void COrvCADView::ShowRubberBand(const QPainterPath* path)
{
    // The old band's area must be marked before the path is replaced, or its traces would stay on
    // screen; the second call marks the new area.
    InvalidateDeviceRect(BandDeviceRect());
    m_bBand = path != nullptr;
    m_pathBand = path ? *path : QPainterPath();
    InvalidateDeviceRect(BandDeviceRect());
}

void COrvCADView::AddDrawnShape(std::unique_ptr<CBaseShape> shape)
{
    CBaseDoc* doc = GetDocument();
    if (!doc || !shape)
        return;
    // Kept because the pointer is moved into the document next, while the undo record and the
    // selection still need the shape.
    CBaseShape* raw = shape.get();
    raw->SetDocView(doc, this);
    doc->AddShape(std::move(shape));
    // Recorded after the shape was added, so the list given to the record is the one that follows
    // the addition.
    if (CCore* core = doc->GetCore())
        core->AddUndoItem(new CUND_Create(raw, doc->GetShapeVector()));
    doc->SetModifiedFlag(TRUE);
    doc->SetSelection({raw});
    m_bTrackerShown = 1;
    NoteShapesChanged();
}

// Puts the replacement at the original's place in the list as one undo step. The original is not
// deleted here: the undo payload holds both shapes.
void COrvCADView::ReplaceShape(CBaseShape* original, std::unique_ptr<CBaseShape> replacement)
{
    CBaseDoc* doc = GetDocument();
    if (!doc || !original || !replacement)
        return;
    std::vector<CBaseShape*> before = doc->GetShapeVector();
    auto it = std::find(before.begin(), before.end(), original);
    // Must stay ahead of the release below: on this return the replacement is still owned by its
    // pointer and is freed.
    if (it == before.end())
        return;
    CBaseShape* raw = replacement.release();  // the list owns it from here
    raw->SetDocView(doc, this);
    std::vector<CBaseShape*> after = before;
    // The same index keeps the order of the drawing: replacing B by R in A, B, C gives A, R, C.
    after[size_t(it - before.begin())] = raw;
    auto* payload = new tagUndoShapeLists;
    payload->listBefore = before;
    payload->listAfter = after;
    payload->vecShapes = {original, raw};
    doc->SetShapeVector(after);
    // The payload passes to the undo record; without a core nobody would take it, so it is
    // deleted.
    if (CCore* core = doc->GetCore())
        core->AddUndoItem(new CUND_DragDrop(payload));
    else
        delete payload;
    doc->SetModifiedFlag(TRUE);
    doc->SetSelection({raw});
    NoteShapesChanged();
}

// Puts the pieces where the original stood, as one undo step. Entries must not be null. Without a
// core, or with an original that is not in the list, nothing changes and the pieces are freed with
// the argument.
void COrvCADView::ReplaceShapeByPieces(CBaseShape* original, std::vector<std::unique_ptr<CBaseShape>> pieces)
{
    CBaseDoc* doc = GetDocument();
    CCore* core = doc ? doc->GetCore() : nullptr;
    if (!core || !original)
        return;
    const std::vector<CBaseShape*> before = doc->GetShapeVector();
    auto it = std::find(before.begin(), before.end(), original);
    if (it == before.end())
        return;
    std::vector<CBaseShape*> after(before.begin(), it);
    std::vector<CBaseShape*> made;
    for (auto& piece : pieces) {
        piece->SetDocView(doc, this);
        made.push_back(piece.release());  // the list owns them from here
    }
    // For A, B, C with B cut into P and Q, the head A is followed by P and Q and then the tail C.
    // With no pieces the result is A, C, so the original is simply removed.
    after.insert(after.end(), made.begin(), made.end());
    after.insert(after.end(), it + 1, before.end());
    auto* payload = new tagUndoShapeLists;
    payload->listBefore = before;
    payload->listAfter = after;
    doc->SetShapeVector(after);
    core->AddUndoItem(new CUND_Group(payload));
    doc->SetModifiedFlag(TRUE);
    // Nothing is selected afterwards, neither the original nor its pieces, so the tracker is
    // hidden as well.
    doc->SetSelection({});
    m_bTrackerShown = 0;
    NoteShapesChanged();
}

// Returns a copy of the list, so a tool can walk it while it adds or replaces shapes. The shapes
// themselves are not copied.
std::vector<CBaseShape*> COrvCADView::GetDocumentShapes() const
{
    const CBaseDoc* doc = GetDocument();
    return doc ? doc->GetShapeVector() : std::vector<CBaseShape*>();
}

void COrvCADView::StartCutTool()
{
    // As in SetPickTool, this has to happen before the node-edit tool is destroyed.
    if (GetToolKind() == CAD_TOOL_EDITNODE)
        PaintWindow(1);
    // A cut tool already current is kept, not restarted.
    if (GetToolKind() != CAD_TOOL_CUT) {
        SwitchTool<CCutTool>(CAD_TOOL_CUT);
        if (!m_pPickTool)
            m_pPickTool = std::make_unique<CPickTool>(this, this);
        // ShowRightMenu reads this kind to tell whether a right click belongs to a tool just
        // ended.
        m_nMenuToolKind = CAD_TOOL_CUT;
    } else {
        m_nLastCmdKind = 36;
    }
    if (CBaseDoc* doc = GetDocument())
        doc->ClearSelection();
    m_bTrackerShown = 0;
    // After the cleared selection's "Ready": what the tool wants.
    CViewFrameCalls::Get().SetStatusText(0, CLang::Instance()->GetString(L"IDS_CUT_DRAW"));
    Redraw();
}

std::vector<CBaseShape*> COrvCADView::GetSelectedShapes() const
{
    const CBaseDoc* doc = GetDocument();
    return doc ? doc->GetSelection() : std::vector<CBaseShape*>();
}

// The size of one screen pixel in drawing units: at a zoom of 4 pixels per unit it is 0.25. A zoom
// that is not above 0 gives 1, which avoids dividing by zero.
double COrvCADView::GetPixelSize() const
{
    return m_fZoomScale > 0 ? 1.0 / m_fZoomScale : 1.0;
}

// Destroys the calling tool when that is the current one and not the pick tool, so the tool must
// not touch its members after this call.
void COrvCADView::ToolFinished()
{
    ReturnToPick();
}

// Returns the step that the document's ordering gives back, or 0 without a drawing document.
unsigned COrvCADView::SetMarkOrder(const std::vector<CBaseShape*>& lead, unsigned nJoinStep)
{
    auto* doc = dynamic_cast<COrvCADDoc*>(GetDocument());
    if (!doc)
        return 0;
    const unsigned step = doc->OrderSelection(lead, nJoinStep);
    Invalidate(FALSE);  // the arrows follow the order
    CViewFrameCalls::Get().SelectionChanged();
    return step;
}

// Marks the kept background as out of date before asking for a repaint, so that the repaint does
// not reuse it. The shape cache is not cleared here; MoveSelection and ResizeSelection do that
// themselves.
void COrvCADView::NoteShapesChanged()
{
    m_bBackValid = false;
    Invalidate(TRUE);
    CViewFrameCalls::Get().SelectionChanged();
}

// ---- CPickToolHost ----

int COrvCADView::SelectByTool(const tagPOINTF& a, const tagPOINTF& b, int keys)
{
    // The document's pick rules; it tells the panes and the status bar.
    auto* doc = dynamic_cast<COrvCADDoc*>(GetDocument());
    // The preview ends even when there is no document to pick in.
    m_bPickDrag = false;
    if (!doc)
        return 0;
    const int n = doc->SelectByTool(a, b, keys);
    Invalidate(FALSE);
    return n;
}

// The first rectangle is copied rather than joined, so what the caller's variable held does not
// count. With nothing selected it is left untouched and false is returned.
bool COrvCADView::GetSelectionRect(Gdiplus::RectF& r) const
{
    bool any = false;
    for (const CBaseShape* s : GetSelectedShapes()) {
        const Gdiplus::RectF b = s->GetRectangle();
        r = any ? Union(r, b) : b;
        any = true;
    }
    return any;
}

// Four screen pixels at any zoom: at 8 pixels per unit that is 0.5 drawing units.
double COrvCADView::GetHandleTolerance() const
{
    return 4 * GetPixelSize();
}

// A drag of the tracker is the drawing's own move or resize: its rights,
// locks and linked shapes hold, and it is one undo step of what it changed.
int COrvCADView::MoveSelection(float dx, float dy, bool record)
{
    auto* doc = dynamic_cast<COrvCADDoc*>(GetDocument());
    m_bPickDrag = false;
    // A drag that ends where it began changes nothing and asks for no undo step, but the preview
    // is already gone.
    if (!doc || (dx == 0 && dy == 0))
        return 0;
    doc->MoveSelection(dx, dy, record);
    m_cache.Clear();  // linked shapes may have moved too
    NoteShapesChanged();
    return 1;
}

int COrvCADView::ResizeSelection(const tagPOINTF& ref, double fx, double fy, bool record)
{
    auto* doc = dynamic_cast<COrvCADDoc*>(GetDocument());
    m_bPickDrag = false;
    // A factor of 0 would flatten the selection to a line, and no later factor could restore it.
    if (!doc || fx == 0 || fy == 0)
        return 0;
    doc->ResizeSelection(ref, fx, fy, record);
    // The shapes were changed in place, so what the cache holds for them no longer fits.
    m_cache.Clear();
    NoteShapesChanged();
    return 1;
}

// Null ends the preview. The drag is copied, so the tool may change or drop its own afterwards.
void COrvCADView::ShowPickPreview(const tagPickDrag* drag)
{
    m_bPickDrag = drag != nullptr;
    if (drag)
        m_pickDrag = *drag;
    Invalidate(FALSE);
}

// Opposite handles share a cursor, as they stretch along the same line. False means that the
// cursor was left as it was, for a hit that is no handle or for want of a widget.
bool COrvCADView::SetTrackerCursor(int hit)
{
    QWidget* w = GetClientWidget();
    if (!w)
        return false;
    switch (hit) {
        case PICK_HIT_TOPLEFT:
        case PICK_HIT_BOTTOMRIGHT:
            w->setCursor(Qt::SizeFDiagCursor);
            break;
        case PICK_HIT_TOPRIGHT:
        case PICK_HIT_BOTTOMLEFT:
            w->setCursor(Qt::SizeBDiagCursor);
            break;
        case PICK_HIT_TOP:
        case PICK_HIT_BOTTOM:
            w->setCursor(Qt::SizeVerCursor);
            break;
        case PICK_HIT_LEFT:
        case PICK_HIT_RIGHT:
            w->setCursor(Qt::SizeHorCursor);
            break;
        case PICK_HIT_MIDDLE:
            w->setCursor(Qt::SizeAllCursor);
            break;
        default:
            return false;
    }
    return true;
}

// Gives the last cursor position that the view stored; it does not ask the system for the present
// one.
bool COrvCADView::GetCursorPoint(tagPOINTF& pt) const
{
    pt = m_ptfCursor;
    return true;
}
