// The start-up's document hooks: the drawing documents open in tabbed child
// frames of the main frame, with the base view until the drawing view takes
// its place.
#include "BaseView.h"
#include "ChildFrame.h"
#include "FrameMenus.h"
#include "MultiDocTemplate.h"
#include "OrvCADDoc.h"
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
    app->AddDocTemplate(new CMultiDocTemplate(menuId, RUNTIME_CLASS(COrvCADDoc), RUNTIME_CLASS(CChildFrame),
                                              RUNTIME_CLASS(CBaseView)));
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
