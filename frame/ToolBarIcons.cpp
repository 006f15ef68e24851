#include "ToolBarIcons.h"

#include <QIcon>
#include <QStringList>
#include <QToolBar>

#include "CommandIcons.h"
#include "CommandTable.h"
#include "FileIconEngine.h"
#include "FrameIds.h"
#include "Lang.h"
#include "MFCToolBar.h"
#include "OnUi.h"
#include "ToolBarTips.h"

const char* CommandIconPath(UINT nID)
{
    const CommandRow* row = FindCommand(nID);
    return row ? row->pszIcon : nullptr;
}

void RegisterCommandIcons()
{
    static const bool s_bDone = [] {
        // Resources of a static library are not registered on their own.
        Q_INIT_RESOURCE(FrameIcons);
        kvt::OnUiVoid([] {
            for (const CommandRow& row : CommandRows())
                if (row.pszIcon)
                    kvt::SetCommandIcon(row.nId, QIcon(new CFileIconEngine(QString::fromLatin1(row.pszIcon))));
        });
        return true;
    }();
    (void)s_bDone;
}

void SetToolBarIcons(CMFCToolBar& bar)
{
    RegisterCommandIcons();
    QStringList paths;
    for (int i = 0; i < bar.GetCount(); ++i) {
        const UINT id = bar.GetItemID(i);
        if (id == 0)
            continue;
        if (const char* path = CommandIconPath(id))
            paths << QString::fromLatin1(path);
        kvt::OnUiVoid([&] { bar.SetButtonIcon(id, kvt::CommandIcon(id)); });
        // The caption the text-label option shows under the picture.
        if (const wchar_t* key = ToolBarTipKey(id); key && bar.GetButtonText(i).IsEmpty())
            bar.SetButtonText(i, CLang::Instance()->GetString(key));
    }
    // The pictures are drawn while the rest of the window is built.
    kvt::OnUiVoid([&] {
        if (QToolBar* tools = bar.GetToolBar())
            CFileIconEngine::Prerender(paths, tools->iconSize() * tools->devicePixelRatio());
    });
}
