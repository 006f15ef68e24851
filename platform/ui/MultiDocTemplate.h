// CMultiDocTemplate: any number of documents, each in MDI child frames that
// show the template's menu while they are active.
#pragma once

#include <memory>

#include "DocTemplate.h"
#include "Menu.h"

class CMultiDocTemplate : public CDocTemplate {
    DECLARE_DYNAMIC(CMultiDocTemplate)
public:
    using CDocTemplate::CDocTemplate;
    ~CMultiDocTemplate() override;
    CDocument* OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible = TRUE) override;
    CFrameWnd* CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther) override;
    void SetDefaultTitle(CDocument* pDocument) override;
    // Loads the menu registered under the template's resource id (once; none
    // when no menu is registered).
    void LoadTemplate();

    UINT m_nUntitledCount = 0;
    HMENU m_hMenuShared = nullptr;  // m_pMenuShared's handle

private:
    std::unique_ptr<CMenu> m_pMenuShared;
    bool m_bLoaded = false;
};
