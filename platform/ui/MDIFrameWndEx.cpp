/*
 * Adds document tabs and user-made toolbars to the MDI frame. InitUserToolbars sets the id range
 * on which the toolbar methods depend, so it has to run before toolbars are created or loaded;
 * without a range none are made. New and loaded bars both pass through CreateUserToolbar, which
 * docks them and puts them in m_vecUserToolbars, the list that owns them. SaveUserToolbars writes
 * that list as a settings array and LoadUserToolbars rebuilds bars from it.
 */
#include "MDIFrameWndEx.h"

#include <algorithm>

#include <QMdiArea>
#include <QSettings>
#include <QStringList>

#include "OnUi.h"
#include "WidgetText.h"
#include "WindowsManagerDialog.h"

IMPLEMENT_DYNAMIC(CMDIFrameWndEx, CMDIFrameWnd)

void CMDIFrameWndEx::EnableMDITabs(BOOL bEnable, BOOL, int tabLocation, BOOL bTabCloseButton, int, BOOL,
                                   BOOL bActiveTabCloseButton)
{
    m_bTabs = bEnable;
    kvt::OnUiVoid([&] {
        QMdiArea* area = GetMdiArea();
        if (!area)
            return;
        area->setViewMode(bEnable ? QMdiArea::TabbedView : QMdiArea::SubWindowView);
        if (bEnable) {
            area->setDocumentMode(true);
            // QMdiArea has one switch for the close buttons of all tabs, so asking for one on the
            // active tab alone gives every tab a button.
            area->setTabsClosable(bTabCloseButton || bActiveTabCloseButton);
            area->setTabsMovable(true);
            area->setTabPosition(tabLocation == CMFCTabCtrl::LOCATION_BOTTOM ? QTabWidget::South : QTabWidget::North);
        }
    });
}

void CMDIFrameWndEx::EnableMDITabbedGroups(BOOL bEnable, const CMDITabInfo& params)
{
    EnableMDITabs(bEnable, params.m_bTabIcons, params.m_tabLocation, params.m_bTabCloseButton, params.m_style,
                  params.m_bDocumentMenu, params.m_bActiveTabCloseButton);
}

void CMDIFrameWndEx::ShowWindowsDialog()
{
    CWindowsManagerDialog dlg(this);
    dlg.DoModal();
}

BOOL CMDIFrameWndEx::OnShowPopupMenu(CMenu*)
{
    return TRUE;
}

BOOL CMDIFrameWndEx::InitUserToolbars(LPCTSTR, UINT uiUserToolbarFirst, UINT uiUserToolbarLast)
{
    // Zero is kept to mean that no range is set, so it cannot be the first id. A refused call
    // leaves the former range in place.
    if (uiUserToolbarFirst == 0 || uiUserToolbarLast < uiUserToolbarFirst)
        return FALSE;
    // Both ends belong to the range: 100 to 109 allows ten bars, with indexes 0 to 9.
    m_uiUserToolbarFirst = uiUserToolbarFirst;
    m_uiUserToolbarLast = uiUserToolbarLast;
    return TRUE;
}

CMFCToolBar* CMDIFrameWndEx::GetUserToolBarByIndex(int iIndex) const
{
    // For a range of 100 to 109, index 9 gives 109 and index 10 gives 110, which is refused. A
    // negative index wraps in the unsigned sum but is caught by its own test.
    const UINT id = m_uiUserToolbarFirst + UINT(iIndex);
    if (iIndex < 0 || m_uiUserToolbarFirst == 0 || id > m_uiUserToolbarLast)
        return nullptr;
    for (const auto& bar : m_vecUserToolbars)
        if (UINT(bar->GetDlgCtrlID()) == id)
            return bar.get();
    // Null also marks an id in the range as free, which OnToolbarCreateNew and LoadUserToolbars
    // rely on.
    return nullptr;
}

CMFCToolBar* CMDIFrameWndEx::CreateUserToolbar(UINT uiID, LPCTSTR lpszName)
{
    auto bar = std::make_unique<CMFCToolBar>();
    if (!bar->Create(this, AFX_DEFAULT_TOOLBAR_STYLE | CBRS_SIZE_DYNAMIC, uiID))
        return nullptr;
    bar->SetWindowText(lpszName ? lpszName : L"");
    bar->SetUserDefined(TRUE);
    bar->EnableDocking(CBRS_ALIGN_ANY);
    DockPane(bar.get());
    // The list holds pointers, so a bar's address stays valid when the vector grows. The move
    // empties bar, which is why the result is read from the list.
    m_vecUserToolbars.push_back(std::move(bar));
    return m_vecUserToolbars.back().get();
}

LRESULT CMDIFrameWndEx::OnToolbarCreateNew(WPARAM, LPARAM lParam)
{
    const auto* name = reinterpret_cast<LPCTSTR>(lParam);
    // Takes the lowest free id: with 100 and 102 in use, the new bar gets 101. If creating it
    // fails, the search ends instead of trying the next id.
    for (int i = 0; m_uiUserToolbarFirst && m_uiUserToolbarFirst + UINT(i) <= m_uiUserToolbarLast; ++i) {
        if (GetUserToolBarByIndex(i))
            continue;
        CMFCToolBar* bar = CreateUserToolbar(m_uiUserToolbarFirst + UINT(i), name);
        if (!bar)
            return 0;
        RecalcLayout();
        return reinterpret_cast<LRESULT>(bar);
    }
    return 0;
}

namespace {
const QString kUserToolbars = QStringLiteral("UserToolbars");
// Far more rows than a frame has user toolbars; a damaged count above it
// would stall the start reading rows that are not there.
constexpr int kMaxUserToolbarRows = 1024;
}  // namespace

void CMDIFrameWndEx::SaveUserToolbars(QSettings& settings) const
{
    // Removes the former array first, or rows of a longer old list would stay in the settings.
    settings.remove(kUserToolbars);
    settings.beginWriteArray(kUserToolbars);
    int row = 0;
    for (const auto& bar : m_vecUserToolbars) {
        if (!bar->m_hWnd)
            continue;
        QStringList ids, texts;
        const QAction* customize = bar->GetCustomizeButtonAction();
        for (int i = 0; i < bar->GetCount(); ++i) {
            // The customize button is left out of both lists, so loading does not insert it as an
            // ordinary button.
            if (customize && bar->GetButtonAction(i) == customize)
                continue;
            ids << QString::number(bar->GetItemID(i));
            texts << kvt::ToQString(bar->GetButtonText(i));
        }
        // Counts only bars that are written, so a bar without a window leaves no gap in the rows.
        settings.setArrayIndex(row++);
        settings.setValue(QStringLiteral("Id"), bar->GetDlgCtrlID());
        settings.setValue(QStringLiteral("Name"), kvt::ToQString(bar->GetWindowTextString()));
        settings.setValue(QStringLiteral("Buttons"), ids);
        settings.setValue(QStringLiteral("Texts"), texts);
    }
    settings.endArray();
}

void CMDIFrameWndEx::LoadUserToolbars(QSettings& settings)
{
    const int count = std::min(settings.beginReadArray(kUserToolbars), kMaxUserToolbarRows);
    for (int row = 0; row < count; ++row) {
        settings.setArrayIndex(row);
        bool ok = false;
        const UINT id = settings.value(QStringLiteral("Id")).toUInt(&ok);
        // Only ids of the frame's range, each once.
        if (!ok || !m_uiUserToolbarFirst || id < m_uiUserToolbarFirst || id > m_uiUserToolbarLast ||
            GetUserToolBarByIndex(int(id - m_uiUserToolbarFirst)))
            continue;
        const std::wstring name = kvt::FromQString(settings.value(QStringLiteral("Name")).toString());
        CMFCToolBar* bar = CreateUserToolbar(id, name.c_str());
        if (!bar)
            continue;
        const QStringList ids = settings.value(QStringLiteral("Buttons")).toStringList();
        const QStringList texts = settings.value(QStringLiteral("Texts")).toStringList();
        for (int i = 0; i < ids.size(); ++i) {
            // An unreadable id drops only this button; the texts are looked up by the same i and
            // stay matched.
            const UINT button = ids[i].toUInt(&ok);
            if (!ok)
                continue;
            if (button == ID_SEPARATOR) {
                bar->InsertSeparator();
            } else {
                // value() gives an empty string when the list of texts is shorter than that of
                // ids.
                const std::wstring text = kvt::FromQString(texts.value(i));
                bar->InsertButton(CMFCToolBarButton(button, -1, text.c_str()));
            }
        }
    }
    // Every skipped row uses continue, so this closing call is reached and the settings return to
    // their former group.
    settings.endArray();
}

BOOL CMDIFrameWndEx::OnShowCustomizePane(CMenu*, UINT)
{
    return TRUE;
}
