// The start-up's document hooks: the documents open in tabbed child frames of
// the main frame, with the base document and view until the drawing document
// takes their place.
#include "BaseDoc.h"
#include "BaseView.h"
#include "ChildFrame.h"
#include "FrameMenus.h"
#include "Lang.h"
#include "MultiDocTemplate.h"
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
    auto* pTemplate =
        new CMultiDocTemplate(menuId, RUNTIME_CLASS(CBaseDoc), RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(CBaseView));
    pTemplate->m_strFilter = CLang::Instance()->GetString(L"IDS_FILE_FILTER");
    app->AddDocTemplate(pTemplate);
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
