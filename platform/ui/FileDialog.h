// CFileDialog: the open and save file prompts, through a seam that tests
// script (answer and record the request). With no screen and no handler the
// prompt is cancelled after its title is printed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Dialog.h"

class QFileDialog;

struct OPENFILENAME {
    DWORD Flags = 0;
    LPCWSTR lpstrTitle = nullptr;
    LPCWSTR lpstrInitialDir = nullptr;
    DWORD nFilterIndex = 1;  // 1-based
};

namespace kvt {
struct FileDialogRequest {
    HWND owner = nullptr;
    bool open = true;
    std::wstring title;
    std::wstring initialDir;
    std::wstring fileName;
    std::wstring defExt;
    std::wstring filter;  // "Text (*.txt)|*.txt|All (*.*)|*.*||"
    DWORD flags = 0;
    // Called with the Qt dialog before it is shown (extra panes); tests'
    // handlers never see a dialog.
    std::function<void(QFileDialog&)> customize;
};
struct FileDialogAnswer {
    int result = IDCANCEL;
    std::vector<std::wstring> paths;
    DWORD filterIndex = 1;
};
using FileDialogHandler = std::function<FileDialogAnswer(const FileDialogRequest&)>;
// Installs handler (empty: the default) and returns the previous one.
FileDialogHandler SetFileDialogHandler(FileDialogHandler handler);
FileDialogAnswer ShowFileDialog(const FileDialogRequest& request);
// A filter in the "text|patterns|...||" form as Qt name filters.
std::vector<std::wstring> SplitFileFilter(const std::wstring& filter);
}  // namespace kvt

class CFileDialog : public CDialog {
    DECLARE_DYNAMIC(CFileDialog)
public:
    explicit CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = nullptr, LPCTSTR lpszFileName = nullptr,
                         DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR lpszFilter = nullptr,
                         CWnd* pParentWnd = nullptr, DWORD dwSize = 0, BOOL bVistaStyle = TRUE);

    INT_PTR DoModal() override;
    CString GetPathName() const;
    CString GetFileName() const;
    CString GetFileExt() const;
    CString GetFileTitle() const;
    CString GetFolderPath() const;
    // Multiple selection.
    POSITION GetStartPosition() const;
    CString GetNextPathName(POSITION& pos) const;

    OPENFILENAME m_ofn;

protected:
    // A dialog of this kind adds its own controls to the Qt dialog here.
    virtual void CustomizeQtDialog(QFileDialog& dlg) { (void)dlg; }

private:
    BOOL m_bOpen;
    CString m_strDefExt, m_strFileName, m_strFilter;
    std::vector<std::wstring> m_paths;
};
