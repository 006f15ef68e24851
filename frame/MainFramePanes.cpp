// The main frame's docking panes, document tabs, the panes following the active document, and pane helpers.
#include "MainFrame.h"

#include <initializer_list>

#include <QApplication>
#include <QDockWidget>
#include <QIcon>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>

#include "AppLookPalette.h"
#include "BaseShape.h"
#include "DlgMarkMcd.h"
#include "DlgMarkMgr.h"
#include "DlgObjList.h"
#include "Document.h"
#include "ExeAttachPrag.h"
#include "FileIconEngine.h"
#include "FileTypes.h"
#include "Files.h"
#include "FrameMarkState.h"
#include "FrameMenus.h"
#include "FrameShortCuts.h"
#include "FrameTimerLogic.h"
#include "IniFile.h"
#include "KeyState.h"
#include "Lang.h"
#include "Logger.h"
#include "MDIChildWnd.h"
#include "MainFrameRules.h"
#include "MainFrameShared.h"
#include "MarkIds.h"
#include "MarkMgr.h"
#include "Menu.h"
#include "ModuleFolder.h"
#include "OnUi.h"
#include "OrvCADApp.h"
#include "OrvCADDoc.h"
#include "OrvCADView.h"
#include "ParaMgr.h"
#include "SplashWnd.h"
#include "TcpMark.h"
#include "ToolBarIcons.h"
#include "UiTextSource.h"
#include "UiThread.h"
#include "UserRights.h"
#include "View.h"

using namespace kvt::frame;

namespace {
// The panes' title pictures: marking, properties, the lists.
const QStringList& PaneIconPaths()
{
    static const QStringList paths{QStringLiteral(":/icons/kvt/mark-laser.svg"),
                                   QStringLiteral(":/icons/theme/preferences-other.svg"),
                                   QStringLiteral(":/icons/theme/view-list.svg")};
    return paths;
}

QIcon PaneIcon(int index)
{
    return QIcon(new CFileIconEngine(PaneIconPaths()[index]));
}

// A pane whose dialog places its fields by hand, not by a layout: without a
// minimum the dock area squeezes it in a short window and cuts its last
// fields off.
void KeepFieldsWhole(CDialogPane& pane)
{
    kvt::OnUiVoid([&] {
        QWidget* inner = pane.GetWidget();
        QWidget* dlg = pane.GetDialog() ? pane.GetDialog()->GetWidget() : nullptr;
        if (inner && dlg) {
            const QRect fields = dlg->childrenRect();
            inner->setMinimumSize(QSize(fields.right() + 4, fields.bottom() + 4));
        }
    });
}
}  // namespace

BOOL CMainFrame::CreateDockingPanes()
{
    // The titles' pictures are drawn on a worker while the panes are built.
    kvt::OnUiVoid([] {
        const int side = QApplication::style()->pixelMetric(QStyle::PM_SmallIconSize);
        CFileIconEngine::Prerender(PaneIconPaths(), QSize(side, side) * qApp->devicePixelRatio());
    });
    const float s = GetDpiScale();
    const DWORD child = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    const DWORD visible = child | WS_VISIBLE;
    auto rect = [](int cx, int cy) { return RECT{0, 0, cx, cy}; };
    if (!m_paneObjList.Create(LangText(L"IDS_VIEW_OBJLIST"), this, rect(int(kPropPaneWidth * s), 150), TRUE,
                              ID_PANE_OBJLIST, visible | CBRS_LEFT, 0, AFX_CBRS_RESIZE))
        return FALSE;
    if (!m_paneObjProp.Create(LangText(L"IDS_VIEW_OBJPROP"), this, rect(int(kPropPaneWidth * s), 550), TRUE,
                              ID_PANE_OBJPROP, visible | CBRS_LEFT, 0, AFX_CBRS_RESIZE))
        return FALSE;
    if (!m_paneMarkOpr.Create(LangText(L"IDS_VIEW_MARKOPR"), this, rect(int(kPenPaneWidth * s), 600), TRUE,
                              ID_PANE_MARKOPR, visible | CBRS_RIGHT, 0, AFX_CBRS_RESIZE))
        return FALSE;
    FollowPens(nullptr);  // no drawing yet: the system parameters' pens
    if (m_bHasFocusTool) {
        if (!m_paneFocus.Create(LangText(L"IDS_VIEW_DUIJIAO"), this, rect(210, 200), TRUE, ID_PANE_DUIJIAO,
                                visible | CBRS_RIGHT, 0,
                                AFX_CBRS_FLOAT | AFX_CBRS_AUTOHIDE | AFX_CBRS_RESIZE | AFX_CBRS_CLOSE))
            return FALSE;
        KeepFieldsWhole(m_paneFocus);
    }
    if (!m_paneMarkMcd.Create(L"", this, rect(600, int(kMarkMcdPaneHeight * s)), FALSE, ID_PANE_MARKMCD,
                              visible | CBRS_BOTTOM, 0, AFX_CBRS_RESIZE))
        return FALSE;
    const int x = int(200 * s);
    if (!m_paneObjToolBar.Create(L"", this, RECT{x, 0, x + CObjToolBar::kWidth, 700}, FALSE, ID_PANE_OBJTOOLBAR,
                                 visible | CBRS_LEFT, 0, AFX_CBRS_RESIZE))
        return FALSE;
    if (COrvCADApp* app = App())
        SetPaneIcons(app->m_bHiColorIcons);
    return TRUE;
}

void CMainFrame::SetPaneIcons(BOOL)
{
    // One picture set at every colour depth: the pictures are drawn to scale.
    const QIcon list = PaneIcon(2);
    m_paneMarkOpr.SetPaneIcon(PaneIcon(0));
    m_paneObjProp.SetPaneIcon(PaneIcon(1));
    m_paneObjList.SetPaneIcon(list);
    if (m_paneFocus.GetSafeHwnd())
        m_paneFocus.SetPaneIcon(list);
}

bool CMainFrame::CreateHiddenPanes()
{
    // Made hidden with the other panes and docked under the property pane:
    // a layout saved after their first use names them, and the next start
    // restores it only when it has every pane it names.
    const float s = GetDpiScale();
    const DWORD child = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    if (!m_paneTransform.Create(LangText(L"DLG_CHG_TITLE"), this, RECT{0, 0, 260, 300}, TRUE, ID_PANE_TRANSFORM,
                                child | CBRS_LEFT, 0, AFX_CBRS_FLOAT | AFX_CBRS_CLOSE | AFX_CBRS_RESIZE))
        return false;
    m_paneTransform.EnableDocking(CBRS_ALIGN_ANY);
    m_paneTransform.SetPaneIcon(QIcon(QStringLiteral(":/icons/kvt/edit-transform.svg")));
    m_dlgTransform.SetHost(&m_paneTransform);
    if (!m_paneOffset.Create(LangText(L"MENU_EDIT_OFFSET"), this, RECT{0, 0, int(260 * s), int(100 * s)}, TRUE,
                             ID_PANE_OFFSET, child | CBRS_LEFT, 0, AFX_CBRS_RESIZE | AFX_CBRS_CLOSE))
        return false;
    m_paneOffset.EnableDocking(CBRS_ALIGN_ANY);
    KeepFieldsWhole(m_paneOffset);
    DockPane(&m_paneTransform);
    m_paneTransform.DockToWindow(&m_paneObjProp, CBRS_ALIGN_BOTTOM);
    DockPane(&m_paneOffset);
    m_paneOffset.DockToWindow(&m_paneObjProp, CBRS_ALIGN_BOTTOM);
    return true;
}

void CMainFrame::FillRestoredTransformPane()
{
    // A layout saved with the transform pane open shows it again: its pages
    // come with it, on no drawing until one is active.
    if (m_paneTransform.GetSafeHwnd() && m_paneTransform.IsVisible() && !m_dlgTransform.GetSafeHwnd())
        ShowTransformPane(dynamic_cast<CBaseDoc*>(GetActiveDoc()), dynamic_cast<CBaseView*>(GetActiveView()), 0);
}

void CMainFrame::ShowTransformPane(CBaseDoc* pDoc, CBaseView* pView, int nTab)
{
    // The pages are made at the first showing; the pane, made at start, may
    // be floated or moved like the others.
    const bool first = !m_dlgTransform.GetSafeHwnd();
    m_dlgTransform.ShowPane(pDoc, pView, nTab);
    if (first)
        RepaintAfterNewPane();
}

void CMainFrame::RepaintAfterNewPane()
{
    // The window is laid out anew around a pane's new content: once every
    // widget has its place, each paints itself again. The window's own update
    // leaves its panes' lists alone, which then kept pixels of the pane's first place.
    kvt::PostToUiThread([window = QPointer<QMainWindow>(GetMainWindow())] {
        if (window)
            for (QWidget* w : window->findChildren<QWidget*>())
                w->update();
    });
}

float CMainFrame::GetDpiScale()
{
    return kvt::OnUi<float>([] {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen)
            return 1.0f;
        return DpiScaleFor(int(screen->logicalDotsPerInchX() + 0.5), int(screen->logicalDotsPerInchY() + 0.5));
    });
}

LRESULT CMainFrame::OnChangingActiveTab(WPARAM, LPARAM lParam)
{
    m_pMDITabs = reinterpret_cast<CMFCTabCtrl*>(lParam);
    return 0;
}

LRESULT CMainFrame::OnChangeActiveTab(WPARAM wParam, LPARAM)
{
    if (int(wParam) == -1 || GetMDITabs().GetTabsNum() == 0)
        return 0;
    if (!MDIGetActive())
        return 0;
    if (GetActiveDoc() && GetActiveView())
        OnRefreshActiveDoc(0, 0);
    return 0;
}

LRESULT CMainFrame::OnRefreshActiveDoc(WPARAM, LPARAM)
{
    CDocument* doc = GetActiveDoc();
    if (!doc)
        return 0;
    const std::vector<CView*>& views = doc->GetViews();
    CView* view = views.empty() ? nullptr : views.front();
    OnActiveDocumentChanged(doc, view, false);
    if (auto* drawing = dynamic_cast<CBaseView*>(view))
        drawing->PaintWindow(0);
    return 0;
}

void CMainFrame::OnActiveDocumentChanged(CDocument* pDoc, CView* pView, bool bReselectOnly)
{
    if (!pDoc)
        return;
    m_dlgTransform.SetDocView(dynamic_cast<CBaseDoc*>(pDoc), dynamic_cast<CBaseView*>(pView));
    RefreshObjectList(bReselectOnly ? 2 : 1);
    if (auto* d = dynamic_cast<COrvCADDoc*>(pDoc)) {
        FollowPens(d);
        // The status bar describes this drawing's selection, not the last one's.
        if (!bReselectOnly)
            SetMessageText(d->TakeSelectionStatus());
    }
    m_bRedraw = 1;
}

void CMainFrame::OnSize(UINT nType, int cx, int cy)
{
    CBaseFrame::OnSize(nType, cx, cy);
    if (m_paneObjList.m_hWnd)
        SetPaneHeight(m_paneObjList, 200);
    if (m_paneMarkOpr.m_hWnd)
        SetPaneHeight(m_paneMarkOpr, 600);
}

LRESULT CMainFrame::OnSaveModifiedDocs(WPARAM, LPARAM)
{
    for (CDocument* doc : GetAllDocs()) {
        const CString path = doc->GetPathName();
        if (auto* d = dynamic_cast<COrvCADDoc*>(doc); d && !path.IsEmpty() && PathFileExistsW(path) && d->IsModified())
            d->FileSave();
    }
    return 0;
}

bool CMainFrame::RegisterFileType(const CString& ext, const CString& command, const CString& typeName,
                                  const CString& iconPath, const CString& description)
{
    return RegisterFileTypeForUser(ext, command, typeName, iconPath, description);
}

void CMainFrame::SetPaneHeight(CDockablePane& pane, unsigned nHeight)
{
    kvt::OnUiVoid([&] {
        QDockWidget* dock = pane.GetDockWidget();
        QMainWindow* mw = GetMainWindow();
        if (!dock || !mw || dock->isFloating())
            return;
        // Signed: a container shorter than 4 pixels takes no height.
        if (mw->centralWidget() && mw->height() - 4 < static_cast<int>(nHeight))
            return;
        mw->resizeDocks({dock}, {static_cast<int>(nHeight)}, Qt::Vertical);
    });
}

BOOL CMainFrame::RefreshObjectList(int nMode)
{
    if (CDlgObjList* list = m_paneObjList.GetObjList())
        list->RefreshList(nMode);
    if (m_paneObjProp.GetDialog())
        ObjPropRefresh(m_paneObjProp.GetDialog(), GetActiveDoc());
    return TRUE;
}

LRESULT CMainFrame::NotifyMarkMcdPane(WPARAM w)
{
    CDialog* dlg = m_paneMarkMcd.GetDialog();
    return (dlg && dlg->m_hWnd) ? dlg->SendMessage(WM_MARKMCD_NOTIFY, w, 0) : 0;
}

tagZdcPar* CMainFrame::GetZdcParByDocName(const CString& path)
{
    return m_pMarkMgr ? m_pMarkMgr->GetZdcParByDocName(path) : nullptr;
}

CDlgMarkMgr* CMainFrame::GetMarkMgrDlg() const
{
    return static_cast<CDlgMarkMgr*>(m_paneMarkOpr.GetDialog());
}

CDlgMarkMcd* CMainFrame::GetMarkMcdDlg() const
{
    return static_cast<CDlgMarkMcd*>(m_paneMarkMcd.GetDialog());
}

void CMainFrame::ShowObjectPanes()
{
    for (CBasePane* pane : std::initializer_list<CBasePane*>{&m_paneObjList, &m_paneObjProp, &m_paneMarkOpr})
        ShowPane(pane, TRUE, FALSE, FALSE);
}
