/*
 * Turns a CFileDialog into a plain request, gets it answered and keeps the chosen paths for the
 * getters. DoModal fills the request and calls ShowFileDialog, which hands it to an installed
 * handler, cancels it when there is no screen, or shows a Qt dialog on the UI thread. The handler
 * is shared state guarded by a mutex. The name getters all derive from the first stored path, so
 * they return empty strings until DoModal has returned IDOK.
 */
#include "FileDialog.h"

#include <QFileDialog>
#include <cstdio>
#include <mutex>

#include "CodePage.h"
#include "MsgBox.h"
#include "UiTextSource.h"
#include "UiThread.h"
#include "WidgetText.h"

IMPLEMENT_DYNAMIC(CFileDialog, CDialog)

namespace kvt {
namespace {
std::mutex g_fileDialogMutex;
FileDialogHandler g_fileDialogHandler;

FileDialogAnswer ShowQtFileDialog(const FileDialogRequest& req)
{
    FileDialogAnswer answer;
    CWnd* pOwner = CWnd::FromHandle(req.owner);
    // The owner may be a child control, so the dialog is parented to the top-level window that
    // holds it; without an owner it has no parent.
    QFileDialog dlg(pOwner && pOwner->GetWidget() ? pOwner->GetWidget()->window() : nullptr,
                    QString::fromStdWString(req.title), QString::fromStdWString(req.initialDir));
    dlg.setAcceptMode(req.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dlg.setFileMode(!req.open                            ? QFileDialog::AnyFile
                    : (req.flags & OFN_ALLOWMULTISELECT) ? QFileDialog::ExistingFiles
                                                         : QFileDialog::ExistingFile);
    // Qt asks before overwriting by default, so the absence of the flag has to be turned into an
    // option.
    if (!(req.flags & OFN_OVERWRITEPROMPT))
        dlg.setOption(QFileDialog::DontConfirmOverwrite);
    QStringList filters;
    for (const std::wstring& f : SplitFileFilter(req.filter))
        filters << QString::fromStdWString(f);
    if (!filters.isEmpty())
        dlg.setNameFilters(filters);
    // One leading dot is dropped, so ".txt" and "txt" both give the suffix "txt".
    if (!req.defExt.empty())
        dlg.setDefaultSuffix(QString::fromStdWString(req.defExt).remove(0, req.defExt[0] == L'.' ? 1 : 0));
    if (!req.fileName.empty())
        dlg.selectFile(QString::fromStdWString(req.fileName));
    // Runs last before the dialog is shown, so the hook finds mode, filters and file name already
    // set.
    if (req.customize)
        req.customize(dlg);
    if (dlg.exec() != QDialog::Accepted)
        return answer;
    answer.result = IDOK;
    for (const QString& f : dlg.selectedFiles())
        answer.paths.push_back(f.toStdWString());
    // The index is 1-based: the second filter gives 1 + 1 = 2. Without filters indexOf returns -1
    // and the result is 0.
    answer.filterIndex = (DWORD)filters.indexOf(dlg.selectedNameFilter()) + 1;
    return answer;
}
}  // namespace

FileDialogHandler SetFileDialogHandler(FileDialogHandler handler)
{
    std::lock_guard<std::mutex> lock(g_fileDialogMutex);
    FileDialogHandler old = std::move(g_fileDialogHandler);
    g_fileDialogHandler = std::move(handler);
    return old;
}

FileDialogAnswer ShowFileDialog(const FileDialogRequest& request)
{
    FileDialogHandler handler;
    {
        // The handler is copied under the lock and called after its release; a handler that itself
        // calls SetFileDialogHandler would otherwise lock the same mutex twice.
        std::lock_guard<std::mutex> lock(g_fileDialogMutex);
        handler = g_fileDialogHandler;
    }
    if (handler)
        return handler(request);
    if (!ScreenAvailable()) {
        std::fprintf(stderr, "[file dialog] %s: cancelled (no screen)\n", WideToUtf8Str(request.title).c_str());
        return FileDialogAnswer{};
    }
    FileDialogAnswer answer;
    // The lambda writes to a local by reference, so this relies on RunOnUiThread returning only
    // after the dialog is done.
    RunOnUiThread([&] { answer = ShowQtFileDialog(request); });
    return answer;
}

std::vector<std::wstring> SplitFileFilter(const std::wstring& filter)
{
    // "text|patterns|text|patterns||" -> "text (patterns with blanks)"
    std::vector<std::wstring> parts;
    size_t start = 0;
    // "A|*.a|B|*.b||" splits into A, *.a, B, *.b and one empty part; the pair loop below ignores a
    // last part without a partner.
    while (start < filter.size()) {
        const size_t bar = filter.find(L'|', start);
        parts.push_back(filter.substr(start, bar == std::wstring::npos ? std::wstring::npos : bar - start));
        if (bar == std::wstring::npos)
            break;
        start = bar + 1;
    }
    std::vector<std::wstring> out;
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty() && parts[i + 1].empty())
            break;
        std::wstring patterns = parts[i + 1];
        for (wchar_t& c : patterns)
            if (c == L';')
                c = L' ';
        std::wstring text = parts[i];
        // The text is cut at its first parenthesis because the patterns are appended again: "Text
        // (*.txt)" with "*.txt;*.log" becomes "Text (*.txt *.log)".
        const size_t paren = text.find(L'(');
        if (paren != std::wstring::npos)
            text = text.substr(0, paren);
        while (!text.empty() && text.back() == L' ')
            text.pop_back();
        out.push_back(text + L" (" + patterns + L")");
    }
    return out;
}
}  // namespace kvt

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName, DWORD dwFlags,
                         LPCTSTR lpszFilter, CWnd* pParentWnd, DWORD, BOOL)
    : m_bOpen(bOpenFileDialog),
      m_strDefExt(lpszDefExt ? lpszDefExt : L""),
      m_strFileName(lpszFileName ? lpszFileName : L""),
      m_strFilter(lpszFilter ? lpszFilter : L"")
{
    m_ofn.Flags = dwFlags;
    m_pParentWnd = pParentWnd;
}

INT_PTR CFileDialog::DoModal()
{
    kvt::FileDialogRequest req;
    req.owner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    req.open = m_bOpen != FALSE;
    // Without a caption of its own the dialog says what it does.
    req.title = (m_ofn.lpstrTitle ? CString(m_ofn.lpstrTitle)
                 : m_bOpen        ? kvt::UiText(L"AFX_IDS_OPENFILE", L"Open")
                                  : kvt::UiText(L"AFX_IDS_SAVEFILE", L"Save As"))
                    .str();
    req.initialDir = m_ofn.lpstrInitialDir ? m_ofn.lpstrInitialDir : L"";
    req.fileName = m_strFileName.GetString();
    req.defExt = m_strDefExt.GetString();
    req.filter = m_strFilter.GetString();
    req.flags = m_ofn.Flags;
    // The hook captures this, so a copy of the request must not be used to call it once the dialog
    // object is gone.
    req.customize = [this](QFileDialog& dlg) { CustomizeQtDialog(dlg); };
    const kvt::FileDialogAnswer answer = kvt::ShowFileDialog(req);
    // Cleared before the answer is checked, so a cancelled second run does not keep the paths of
    // the first.
    m_paths.clear();
    if (answer.result != IDOK || answer.paths.empty())
        return IDCANCEL;
    m_paths = answer.paths;
    m_ofn.nFilterIndex = answer.filterIndex;
    return IDOK;
}

CString CFileDialog::GetPathName() const
{
    return m_paths.empty() ? CString() : CString(m_paths[0].c_str());
}

CString CFileDialog::GetFileName() const
{
    const CString path = GetPathName();
    // Without a slash ReverseFind returns -1, and Mid(0) then gives the whole path.
    return path.Mid(path.ReverseFind(L'/') + 1);
}

CString CFileDialog::GetFileExt() const
{
    const CString name = GetFileName();
    const int dot = name.ReverseFind(L'.');
    // Only the last dot counts: "a.tar.gz" has the extension "gz" here and the title "a.tar" in
    // GetFileTitle.
    return dot < 0 ? CString() : name.Mid(dot + 1);
}

CString CFileDialog::GetFileTitle() const
{
    const CString name = GetFileName();
    const int dot = name.ReverseFind(L'.');
    return dot < 0 ? name : name.Left(dot);
}

CString CFileDialog::GetFolderPath() const
{
    const CString path = GetPathName();
    const int slash = path.ReverseFind(L'/');
    return slash < 0 ? CString() : path.Left(slash);
}

POSITION CFileDialog::GetStartPosition() const
{
    return kvt::FirstPos(m_paths);
}

CString CFileDialog::GetNextPathName(POSITION& pos) const
{
    return CString(kvt::NextAt(m_paths, pos).c_str());
}
