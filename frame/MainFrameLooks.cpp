// The interface looks of the main frame.
#include "MainFrame.h"

#include <QApplication>
#include <QDockWidget>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>

#include "AppLookPalette.h"
#include "BaseShape.h"
#include "DlgMarkMcd.h"
#include "DlgMarkMgr.h"
#include "Document.h"
#include "ExeAttachPrag.h"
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
#include "SharedIconStyle.h"
#include "SplashWnd.h"
#include "TcpMark.h"
#include "ToolBarIcons.h"
#include "UiTextSource.h"
#include "UiThread.h"
#include "UserRights.h"
#include "View.h"

using namespace kvt::frame;

// Switches the look of the running application: the style and palette go in through Qt on the UI
// thread, then the frame and its child widgets are told to repaint.
void CMainFrame::ApplyAppLook(int nLook)
{
    // The flag lets the first call through even when the requested look equals the number
    // m_nAppLook already holds; after that, repeating the same number costs nothing.
    if (m_bAppLookApplied && nLook == m_nAppLook)
        return;
    m_bAppLookApplied = true;
    m_nAppLook = nLook;
    // Qt docks have no docking markers to choose: the smart docking mode of
    // the look has no counterpart here.
    kvt::OnUiVoid([&] {
        auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
        if (!app)
            return;
        // Override cursors stack, so this one needs its matching restore below; a return added in
        // between would leave the wait cursor showing.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        kvt::UseSharedIconStyle(kvt::frame::AppLookStyleName(nLook));
        // After the style, which brings its own palette.
        QApplication::setPalette(kvt::frame::AppLookPalette(nLook));
        if (QWidget* w = GetWidget()) {
            // update() only queues a paint, and findChildren also reaches nested widgets.
            w->update();
            for (QWidget* child : w->findChildren<QWidget*>())
                child->update();
        }
        QApplication::restoreOverrideCursor();
    });
    m_bRedraw = 1;
}
