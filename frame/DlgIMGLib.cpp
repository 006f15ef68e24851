/*
 * Manages image libraries under the program folder and puts their entries into the active drawing.
 * FillLibraries refreshes m_vecLibs, OnLbnSelchangeLibList turns the list box's row into
 * m_nSelectLib and m_strLibName, and ListEntries then rebuilds m_vecData and the thumbnails. The
 * selection indices point into these vectors, so they are set anew whenever the vectors are
 * refilled. An event filter on the thumbnail list follows press, move and release, and a release
 * that ends a drag goes to DropEntryOn, which has the document import the entry.
 */
#include "DlgIMGLib.h"

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QListWidget>
#include <QMouseEvent>
#include <QPixmap>
#include <algorithm>

#include "DialogTemplate.h"
#include "DlgNewImg.h"
#include "DlgNewImgLib.h"
#include "ImgLibIds.h"
#include "Lang.h"
#include "ListBox.h"
#include "MsgBox.h"
#include "OrvCADDoc.h"
#include "OrvCADView.h"

IMPLEMENT_DYNAMIC(CDlgIMGLib, CDialog)

BEGIN_MESSAGE_MAP(CDlgIMGLib, CDialog)
ON_BN_CLICKED(IDC_BUTTON_NEWLIB, OnBnClickedNewLib)
ON_BN_CLICKED(IDC_BUTTON_DELLIB, OnBnClickedDelLib)
ON_BN_CLICKED(IDC_BUTTON_ADDIMG, OnBnClickedAddImg)
ON_BN_CLICKED(IDC_BUTTON_DELIMG, OnBnClickedDelImg)
ON_LBN_SELCHANGE(IDC_LIST_IMGLIB, OnLbnSelchangeLibList)
END_MESSAGE_MAP()

namespace {

// In pixels. The grid cell adds 30 across and 36 down for spacing and the caption, giving 120 by
// 126.
constexpr int kImgLibThumbSize = 90;

struct CDlgIMGLibTemplate {
    CDlgIMGLibTemplate()
    {
        using kvt::CtrlKind;
        kvt::RegisterDialogTemplate(
            IDD_DLG_IMGLIB, {L"MENU_FILE_IMGLIB",
                             600,
                             460,
                             {{CtrlKind::Static, IDC_STATIC_LIBLIST, 10, 10, 170, 22, L"IDC_STATIC_LIB_NAME"},
                              {CtrlKind::ListBox, IDC_LIST_IMGLIB, 10, 34, 170, 340, L""},
                              {CtrlKind::Static, IDC_STATIC_ENTRYLIST, 190, 10, 400, 22, L"IDC_STATIC_LIB_PRE"},
                              {CtrlKind::Button, IDC_BUTTON_NEWLIB, 10, 384, 82, 28, L"IDC_BUTTON_NEWLIB"},
                              {CtrlKind::Button, IDC_BUTTON_DELLIB, 98, 384, 82, 28, L"IDC_BUTTON_DELLIB"},
                              {CtrlKind::Button, IDC_BUTTON_ADDIMG, 380, 384, 100, 28, L"IDC_BUTTON_ADDIMG"},
                              {CtrlKind::Button, IDC_BUTTON_DELIMG, 490, 384, 100, 28, L"IDC_BUTTON_DELIMG"},
                              {CtrlKind::Static, IDC_STATIC_IMGLIB_TIP, 10, 424, 580, 22, L"IDC_STATIC_LIB_TIP"}}});
    }
};

// Hands the entry list's mouse events to the dialog (dragging entries out).
class CImgLibDragFilter : public QObject {
public:
    CImgLibDragFilter(QObject* parent, std::function<bool(QObject*, QEvent*)> fn) : QObject(parent), m_fn(std::move(fn))
    {
    }
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // True stops the event before the list sees it; false lets the list handle it as usual.
        return m_fn(watched, e) || QObject::eventFilter(watched, e);
    }

private:
    std::function<bool(QObject*, QEvent*)> m_fn;
};

}  // namespace

CDlgIMGLib::CDlgIMGLib() : CDialog(IDD_DLG_IMGLIB)
{
    static CDlgIMGLibTemplate s_template;
}

CDlgIMGLib::~CDlgIMGLib()
{
    // The override cursor belongs to the whole application and sits on a stack, so a drag cut
    // short by the window's end must take off the cursor it pushed.
    if (m_bDragging)
        QApplication::restoreOverrideCursor();
}

BOOL CDlgIMGLib::OnInitDialog()
{
    CDialog::OnInitDialog();
    QWidget* host = GetWidget();
    m_pEntryList = new QListWidget(host);
    m_pEntryList->setObjectName(QStringLiteral("ImgLibEntries"));
    // Fills the space the template leaves free between the entries' caption and the buttons below;
    // a change to the template's places needs a change here.
    m_pEntryList->setGeometry(190, 34, 400, 340);
    m_pEntryList->setViewMode(QListView::IconMode);
    m_pEntryList->setIconSize(QSize(kImgLibThumbSize, kImgLibThumbSize));
    m_pEntryList->setGridSize(QSize(kImgLibThumbSize + 30, kImgLibThumbSize + 36));
    m_pEntryList->setMovement(QListView::Static);
    m_pEntryList->setResizeMode(QListView::Adjust);
    // Qt's own drag and drop stays off because OnEntryListEvent does the dragging from the plain
    // mouse events.
    m_pEntryList->setDragEnabled(false);
    m_pEntryList->setWordWrap(true);
    m_pEntryList->setToolTip(QString::fromStdWString(CLang::Instance()->GetString(L"IDC_STATIC_LIB_TIP").str()));
    QObject::connect(m_pEntryList, &QListWidget::currentRowChanged, m_pEntryList,
                     [this](int row) { SelectEntry(row); });
    m_pFilter = new CImgLibDragFilter(m_pEntryList, [this](QObject* w, QEvent* e) { return OnEntryListEvent(w, e); });
    // The mouse events of a Qt item view arrive at its viewport, not at the list widget, so the
    // filter is installed there.
    m_pEntryList->viewport()->installEventFilter(m_pFilter);
    FillLibraries();
    // FillLibraries suppresses the change notice, so the handler is called by hand to take the
    // library's name and list its entries.
    OnLbnSelchangeLibList();
    return TRUE;
}

void CDlgIMGLib::OnCancel()
{
    // Esc or the close box only hide the window; the frame shows it again.
    ShowWindow(SW_HIDE);
}

void CDlgIMGLib::FillLibraries()
{
    auto* list = static_cast<CListBox*>(GetDlgItem(IDC_LIST_IMGLIB));
    m_vecLibs = kvt::imglib::ListLibraries(kvt::imglib::Root(m_strProgramFolder));
    // While this is set, OnLbnSelchangeLibList returns at once; otherwise the SetCurSel below
    // would list the entries in the middle of the refill.
    m_bFilling = true;
    if (list) {
        list->ResetContent();
        for (const CString& name : m_vecLibs)
            list->AddString(name);
        list->SetCurSel(m_vecLibs.empty() ? -1 : 0);
    }
    m_bFilling = false;
    // m_strLibName still holds the earlier library at this point. Each caller goes on to a call of
    // OnLbnSelchangeLibList, which brings the name and the entries into line.
    m_nSelectLib = m_vecLibs.empty() ? -1 : 0;
}

void CDlgIMGLib::SelectLibrary(int nIndex)
{
    if (auto* list = static_cast<CListBox*>(GetDlgItem(IDC_LIST_IMGLIB)))
        list->SetCurSel(nIndex);  // notifies the change
    else
        OnLbnSelchangeLibList();
}

void CDlgIMGLib::OnLbnSelchangeLibList()
{
    if (m_bFilling)
        return;
    auto* list = static_cast<CListBox*>(GetDlgItem(IDC_LIST_IMGLIB));
    m_nSelectLib = list ? list->GetCurSel() : -1;
    // A row outside m_vecLibs becomes -1 with an empty name, so the other methods need only test
    // the sign of m_nSelectLib.
    if (m_nSelectLib < 0 || m_nSelectLib >= int(m_vecLibs.size())) {
        m_nSelectLib = -1;
        m_strLibName.Empty();
    } else {
        m_strLibName = m_vecLibs[size_t(m_nSelectLib)];
    }
    ListEntries();
}

void CDlgIMGLib::ListEntries()
{
    m_vecData.clear();
    if (m_nSelectLib >= 0)
        m_vecData = kvt::imglib::ListEntries(kvt::imglib::Root(m_strProgramFolder) + L"/" + m_strLibName);
    m_nSelectEntry = -1;
    if (m_pEntryList) {
        // Without the blocker, clearing and filling the list would emit currentRowChanged and call
        // SelectEntry while rows are still being added.
        const QSignalBlocker quiet(m_pEntryList);
        m_pEntryList->clear();
        // Rows are added in the order of m_vecData, so a row number is also the entry's index.
        for (const CMyDataInfo& d : m_vecData) {
            // A thumbnail that cannot be read shows an empty frame.
            QPixmap pix(QString::fromStdWString(d.strThumbPath.str()));
            if (pix.isNull()) {
                pix = QPixmap(kImgLibThumbSize, kImgLibThumbSize);
                pix.fill(Qt::white);
            }
            auto* item = new QListWidgetItem(QIcon(pix), QString::fromStdWString(d.strName.str()));
            item->setToolTip(item->text());
            m_pEntryList->addItem(item);
        }
        m_pEntryList->setCurrentRow(-1);
    }
    UpdateButtons();
}

void CDlgIMGLib::SelectEntry(int nIndex)
{
    m_nSelectEntry = (nIndex >= 0 && nIndex < int(m_vecData.size())) ? nIndex : -1;
    // The row already matches when the list's own signal led here; it differs after a call from
    // outside or an index out of range. The blocker keeps setCurrentRow from calling this method
    // again.
    if (m_pEntryList && m_pEntryList->currentRow() != m_nSelectEntry) {
        const QSignalBlocker quiet(m_pEntryList);
        m_pEntryList->setCurrentRow(m_nSelectEntry);
    }
    UpdateButtons();
}

void CDlgIMGLib::UpdateButtons()
{
    if (CWnd* b = GetDlgItem(IDC_BUTTON_ADDIMG))
        b->EnableWindow(m_nSelectLib >= 0);
    if (CWnd* b = GetDlgItem(IDC_BUTTON_DELLIB))
        b->EnableWindow(m_nSelectLib >= 0);
    if (CWnd* b = GetDlgItem(IDC_BUTTON_DELIMG))
        b->EnableWindow(m_nSelectEntry >= 0);
}

void CDlgIMGLib::OnBnClickedNewLib()
{
    CDlgNewImgLib dlg(this);
    dlg.m_strProgramFolder = m_strProgramFolder;
    if (dlg.DoModal() != IDOK || !dlg.m_nCreated)
        return;
    FillLibraries();
    // The new library is the one opened.
    const auto it =
        std::find_if(m_vecLibs.begin(), m_vecLibs.end(), [&](const CString& s) { return s == dlg.m_strLibName; });
    SelectLibrary(it == m_vecLibs.end() ? 0 : int(it - m_vecLibs.begin()));
    // Covers a new library in row 0, which FillLibraries has already made current, whether or not
    // SetCurSel gives notice of an unchanged row. A second run only lists the same entries again.
    OnLbnSelchangeLibList();
}

void CDlgIMGLib::OnBnClickedDelLib()
{
    if (m_nSelectLib < 0)
        return;
    kvt::imglib::DeleteLibrary(kvt::imglib::Root(m_strProgramFolder), m_strLibName);
    // The libraries are read anew rather than the row taken out, so the list shows what is there
    // even if the deletion failed. The first one becomes the open library.
    FillLibraries();
    OnLbnSelchangeLibList();
}

void CDlgIMGLib::OnBnClickedAddImg()
{
    // Calling an empty std::function throws, so it is tested first. The view is asked for at each
    // use and not kept.
    COrvCADView* view = m_fnActiveView ? m_fnActiveView() : nullptr;
    auto* doc = view ? dynamic_cast<COrvCADDoc*>(view->GetDocument()) : nullptr;
    if (!doc || doc->GetSelShapeArray().empty()) {
        AfxMessageBox(CLang::Instance()->GetString(L"IDC_STATIC_SELECT_GRAPHIC_SAVE").GetString(), MB_OK);
        return;
    }
    CDlgNewImg dlg(this);
    dlg.m_pView = view;
    dlg.m_pDoc = doc;
    dlg.m_strLibName = m_strLibName;
    dlg.m_strProgramFolder = m_strProgramFolder;
    if (dlg.DoModal() == IDOK)
        ListEntries();
}

void CDlgIMGLib::OnBnClickedDelImg()
{
    if (m_nSelectEntry < 0 || m_nSelectEntry >= int(m_vecData.size()))
        return;
    // The drawing stays; a new entry of the same name writes over it.
    QFile::remove(QString::fromStdWString(m_vecData[size_t(m_nSelectEntry)].strThumbPath.str()));
    ListEntries();
}

bool CDlgIMGLib::DropEntryOn(int nEntry, QWidget* target)
{
    if (nEntry < 0 || nEntry >= int(m_vecData.size()) || !target)
        return false;
    COrvCADView* view = m_fnActiveView ? m_fnActiveView() : nullptr;
    QWidget* viewWidget = view ? view->GetClientWidget() : nullptr;
    auto* doc = view ? dynamic_cast<COrvCADDoc*>(view->GetDocument()) : nullptr;
    // The widget under the cursor may be a child of the view's client widget, so descendants count
    // as well; a drop anywhere else imports nothing.
    if (!viewWidget || !doc || (target != viewWidget && !viewWidget->isAncestorOf(target)))
        return false;
    const CString path = kvt::imglib::DrawingPathOf(m_vecData[size_t(nEntry)]);
    const bool ok = doc->ImportShapeXml(path) != FALSE;
    view->Invalidate(TRUE);
    return ok;
}

bool CDlgIMGLib::OnEntryListEvent(QObject*, QEvent* e)
{
    switch (e->type()) {
        case QEvent::MouseButtonPress: {
            auto* me = static_cast<QMouseEvent*>(e);
            if (me->button() != Qt::LeftButton)
                return false;
            // The event comes from the viewport, so its position is already in the coordinates
            // itemAt expects. A press on empty space gives -1 and cannot start a drag.
            QListWidgetItem* item = m_pEntryList->itemAt(me->position().toPoint());
            m_nDragEntry = item ? m_pEntryList->row(item) : -1;
            m_bPressed = m_nDragEntry >= 0;
            m_nPressX = int(me->position().x());
            m_nPressY = int(me->position().y());
            return false;
        }
        case QEvent::MouseMove: {
            auto* me = static_cast<QMouseEvent*>(e);
            // During a drag the moves are used up here, so the list does not change its selection;
            // before one they pass through.
            if (!m_bPressed || m_bDragging || !(me->buttons() & Qt::LeftButton))
                return m_bDragging;
            const QPoint d = me->position().toPoint() - QPoint(m_nPressX, m_nPressY);
            // With a start distance of 10, a move of 6 right and 3 down (9) still counts as a
            // click, while 6 and 4 (10) starts the drag.
            if (d.manhattanLength() < QApplication::startDragDistance())
                return false;
            m_bDragging = true;
            QApplication::setOverrideCursor(Qt::DragCopyCursor);
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto* me = static_cast<QMouseEvent*>(e);
            if (me->button() != Qt::LeftButton)
                return false;
            m_bPressed = false;
            if (!m_bDragging)
                return false;
            // The drag is ended before the import begins, so the normal cursor is back while the
            // document works and the destructor has nothing left to restore.
            m_bDragging = false;
            QApplication::restoreOverrideCursor();
            // widgetAt takes global coordinates and gives null where the application has no
            // widget, which DropEntryOn refuses.
            DropEntryOn(m_nDragEntry, QApplication::widgetAt(me->globalPosition().toPoint()));
            return true;
        }
        default:
            return false;
    }
}
