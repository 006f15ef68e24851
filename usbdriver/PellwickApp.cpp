#include "PellwickApp.h"

#include "PellwickDlg.h"
#include "Resource.h"

CPellwickApp::CPellwickApp() : CWinApp(L"Pellwick") {}

BOOL CPellwickApp::InitInstance()
{
    CWinApp::InitInstance();
    RegisterPellwickTemplates();
    CPellwickDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    // The program ends with its dialog.
    return FALSE;
}
