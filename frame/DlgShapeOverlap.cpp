/*
 * Runs welding, trimming and intersecting as a two-step pick: OnOK hands the selected shapes to
 * the document as sources and starts picking, and OnViewClick then passes the clicked point to the
 * document, which does the overlay. Picking is held in two flags, m_bPickPending here and
 * m_bOverlayPicking in the document, which are raised together. Another mode, another document or
 * view, or Cancel ends it. The view has to offer its clicks and cursor requests to this dialog,
 * which takes them only while picking in the bound view.
 */
#include "DlgShapeOverlap.h"

#include <QCursor>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QWidget>

#include "Button.h"
#include "DialogTemplate.h"
#include "Lang.h"
#include "OrvCADDoc.h"
#include "OrvCADView.h"

IMPLEMENT_DYNAMIC(CDlgShapeOverlap, CDialogEx)

namespace {

// Captions of the start button, indexed by mode - 1.
const wchar_t* const kStartKeys[] = {L"IDS_WELDTO", L"IDS_TRIMTO", L"IDS_INTERSECTTO"};

// An arrow with two overlapping squares beside it; the part of them the
// mode keeps is filled: both (weld), the first without the second (trim),
// their common part (intersect).
QCursor MakeModeCursor(int mode)
{
    QPixmap pix(32, 32);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath arrow;
    arrow.moveTo(1, 1);
    arrow.lineTo(1, 15);
    arrow.lineTo(5, 11);
    arrow.lineTo(8, 17);
    arrow.lineTo(10, 16);
    arrow.lineTo(7, 10);
    arrow.lineTo(12, 10);
    arrow.closeSubpath();
    // The white outline keeps the black arrow visible on a dark drawing.
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(Qt::black);
    p.drawPath(arrow);
    QPainterPath a, b;
    // The squares share the area from (18.5, 19.5) to (23.5, 25.5), which is all that mode 3
    // fills.
    a.addRect(QRectF(12.5, 14.5, 11, 11));
    b.addRect(QRectF(18.5, 19.5, 11, 11));
    const QPainterPath kept = mode == 1 ? a.united(b) : mode == 2 ? a.subtracted(b) : a.intersected(b);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 90, 200));
    p.drawPath(kept);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(a);
    p.drawPath(b);
    // The painter must let go of the pixmap before the cursor is made from it.
    p.end();
    // The hot spot (1, 1) is the arrow's tip, so the click lands where the arrow points.
    return QCursor(pix, 1, 1);
}

struct CDlgShapeOverlapTemplate {
    CDlgShapeOverlapTemplate()
    {
        using kvt::CtrlKind;
        kvt::RegisterDialogTemplate(
            IDD_DLG_SHAPEOVERLAP,
            {L"MENU_MODI_MOD",
             300,
             230,
             {{CtrlKind::Radio, IDC_BTN_WELD, 15, 12, 85, 28, L"IDS_SHAPE_WELD"},
              {CtrlKind::Radio, IDC_BTN_TRIM, 108, 12, 85, 28, L"IDS_SHAPE_TRIM"},
              {CtrlKind::Radio, IDC_BTN_INTERSECT, 201, 12, 85, 28, L"IDS_SHAPE_INTERSECT"},
              {CtrlKind::Static, IDC_STATIC_OVERLAP_HINT, 15, 50, 270, 44, L"IDC_STATIC_INTER"},
              {CtrlKind::CheckBox, IDC_CHECK_KEEP_SOURCE, 15, 102, 270, 22, L"IDC_CHECK_KEEP_ORIGINAL"},
              {CtrlKind::CheckBox, IDC_CHECK_KEEP_TARGET, 15, 130, 270, 22, L"IDC_CHECK_KEEP_OBJECTIVE"},
              {CtrlKind::Button, IDOK, 15, 180, 150, 30, L"IDS_WELDTO", BS_DEFPUSHBUTTON},
              {CtrlKind::Button, IDCANCEL, 195, 180, 90, 30, L"IDCANCEL"}}});
    }
};

}  // namespace

BEGIN_MESSAGE_MAP(CDlgShapeOverlap, CDialogEx)
ON_BN_CLICKED(IDC_BTN_WELD, OnWeld)
ON_BN_CLICKED(IDC_BTN_TRIM, OnTrim)
ON_BN_CLICKED(IDC_BTN_INTERSECT, OnIntersect)
END_MESSAGE_MAP()

CDlgShapeOverlap::CDlgShapeOverlap() : CDialogEx(IDD_DLG_SHAPEOVERLAP)
{
    static CDlgShapeOverlapTemplate s_template;
}

BOOL CDlgShapeOverlap::OnInitDialog()
{
    CDialogEx::OnInitDialog();
    SetMode(1);
    return TRUE;
}

void CDlgShapeOverlap::DoDataExchange(CDataExchange* pDX)
{
    CDialogEx::DoDataExchange(pDX);
    // Only the two check boxes are exchanged; the mode goes through SetMode.
    DDX_Check(pDX, IDC_CHECK_KEEP_SOURCE, m_bKeepSource);
    DDX_Check(pDX, IDC_CHECK_KEEP_TARGET, m_bKeepTarget);
}

// mode must be 1 to 3, as it indexes kStartKeys unchecked: 2 checks the trim button and gives the
// start button IDS_TRIMTO.
void CDlgShapeOverlap::SetMode(int mode)
{
    m_nMode = mode;
    const int ids[] = {IDC_BTN_WELD, IDC_BTN_TRIM, IDC_BTN_INTERSECT};
    for (int i = 0; i < 3; ++i)
        if (auto* b = static_cast<CButton*>(GetDlgItem(ids[i])))
            b->SetCheck(i + 1 == mode ? 1 : 0);
    SetDlgItemText(IDOK, CLang::Instance()->GetString(kStartKeys[mode - 1]));
    // Another mode: the user starts again.
    EndPicking();
}

// Lowers both flags but leaves the document's stored sources; only OnCancel empties those.
void CDlgShapeOverlap::EndPicking()
{
    m_bPickPending = 0;
    if (auto* doc = dynamic_cast<COrvCADDoc*>(m_pDoc))
        doc->m_bOverlayPicking = 0;
}

void CDlgShapeOverlap::SetDocView(CBaseDoc* pDoc, CBaseView* pView)
{
    // This must come before the pointers change, since EndPicking lowers the flag in the document
    // still held in m_pDoc. Binding the same pair again leaves a running pick alone.
    if (pDoc != m_pDoc || pView != m_pView)
        EndPicking();
    m_pDoc = pDoc;
    m_pView = pView;
}

const QCursor& CDlgShapeOverlap::ModeCursor(int nMode)
{
    // Built at the first call and shared from then on; a pixmap needs the running GUI application,
    // so these cannot be globals.
    static const QCursor cursors[] = {MakeModeCursor(1), MakeModeCursor(2), MakeModeCursor(3)};
    return cursors[nMode >= 1 && nMode <= 3 ? nMode - 1 : 0];
}

BOOL CDlgShapeOverlap::OnViewSetCursor(CBaseView* pView)
{
    if (!m_hWnd || !IsWindowVisible() || !m_bPickPending || !pView || pView != m_pView)
        return FALSE;
    QWidget* w = pView->GetClientWidget();
    if (!w)
        return FALSE;
    w->setCursor(ModeCursor(m_nMode));
    return TRUE;
}

void CDlgShapeOverlap::Forget(const void* pGone)
{
    // pGone is only compared as an address. The document may be the one going, so its flag is not
    // touched as EndPicking would do. Either one going drops both pointers.
    if (pGone == m_pDoc || pGone == m_pView) {
        m_bPickPending = 0;
        m_pDoc = nullptr;
        m_pView = nullptr;
    }
}

void CDlgShapeOverlap::EnableStart(bool bEnable)
{
    if (CWnd* start = GetDlgItem(IDOK))
        start->EnableWindow(bEnable && m_nMode > 0);
}

void CDlgShapeOverlap::OnOK()
{
    auto* doc = dynamic_cast<COrvCADDoc*>(m_pDoc);
    if (!doc || !UpdateData(TRUE))
        return;
    // The sources are what is selected now; the dialog stays open.
    doc->SetOverlaySources(doc->GetSelShapeArray());
    // Both flags rise only after the sources are stored, so a click never runs without them having
    // been set.
    doc->m_bOverlayPicking = 1;
    m_bPickPending = 1;
    if (auto* view = dynamic_cast<COrvCADView*>(m_pView))
        view->ReturnToPick();
}

void CDlgShapeOverlap::OnCancel()
{
    EndPicking();
    if (auto* doc = dynamic_cast<COrvCADDoc*>(m_pDoc))
        doc->SetOverlaySources({});
    // The dialog is modeless: it is hidden, not ended, and keeps its mode and check boxes for the
    // next showing.
    ShowWindow(SW_HIDE);
}

bool CDlgShapeOverlap::OnViewClick(CBaseView* pView, const tagPOINTF& pt)
{
    auto* doc = dynamic_cast<COrvCADDoc*>(m_pDoc);
    if (!m_hWnd || !IsWindowVisible() || !m_bPickPending || pView != m_pView || !doc)
        return false;
    // The boxes are read again, so a change made between start and click still counts.
    UpdateData(TRUE);
    doc->ExecuteShapeOverlay(m_nMode, m_bKeepSource, m_bKeepTarget, pt);
    // Done or given up: the document ended picking.
    m_bPickPending = doc->m_bOverlayPicking;
    return true;
}
