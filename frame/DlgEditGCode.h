// CDlgEditGCode: shows a G-code or HPGL file the program has just written
// and saves the text (with the user's changes) under another name.
#pragma once

#include "CommandIds.h"

#include "DialogEx.h"

#define IDD_DLG_EDITGCODE 252
#define IDC_EDIT_GCODE 1067

class CDlgEditGCode : public CDialogEx {
    DECLARE_DYNAMIC(CDlgEditGCode)
public:
    CDlgEditGCode();
    BOOL OnInitDialog() override;

    CString m_strPath;     // the file to show
    bool m_bHpgl = false;  // HPGL (".plt") rather than G-code (".cnc")

protected:
    void OnSaveAs();
    void OnCloseCmd();
    DECLARE_MESSAGE_MAP()

private:
    void AddMenu();
};
