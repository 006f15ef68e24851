// The start-up's document hooks: the documents open in tabbed child frames of
// the main frame with the drawing view, on the base document until the
// drawing document takes its place.
#include "BaseDoc.h"
#include "ChildFrame.h"
#include "FrameMenus.h"
#include "MultiDocTemplate.h"
#include "OrvCADView.h"
#include "StartupHooks.h"
#include "WinApp.h"

namespace kvt::app {

bool CreateDocTemplate(unsigned menuId)
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return false;
    kvt::frame::RegisterDocumentMenu(menuId);
    // The application owns the template.
    app->AddDocTemplate(new CMultiDocTemplate(menuId, RUNTIME_CLASS(CBaseDoc), RUNTIME_CLASS(CChildFrame),
                                              RUNTIME_CLASS(COrvCADView)));
    return true;
}

void OpenNewDocument(bool keepOpen)
{
    if (!keepOpen)
        return;
    if (CWinApp* app = AfxGetApp())
        app->OnFileNew();
}

}  // namespace kvt::app
