#include "PellwickApp.h"

#include "DriverTools.h"
#include "Files.h"
#include "PellwickDlg.h"
#include "PellwickLanguage.h"
#include "Resource.h"

CPellwickApp::CPellwickApp() : CWinApp(L"Pellwick") {}

BOOL CPellwickApp::InitInstance()
{
    CWinApp::InitInstance();
    // The main program's configuration lies in the folder we start it from.
    LoadPellwickLanguage(RemoveX64Folders(CString(kvt::ProgramFolder())));
    RegisterPellwickTemplates();
    CPellwickDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    // The program ends with its dialog.
    return FALSE;
}
