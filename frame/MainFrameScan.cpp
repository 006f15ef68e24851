// Scanning: the scanner chosen and opened through the source manager, its
// settings asked, each image put into the active drawing as a picture.
#include <QApplication>
#include <QImage>

#include "DlgScanSource.h"
#include "Lang.h"
#include "Logger.h"
#include "MainFrame.h"
#include "MsgBox.h"
#include "OrvCADDoc.h"
#include "OrvCADView.h"
#include "WaitCursorScope.h"

namespace {
void TellScan(const CString& text)
{
    AfxMessageBox(text.GetString(), MB_OK | MB_ICONEXCLAMATION);
}
}  // namespace

// Runs the scan as a chain in which each step relies on the one before: source manager, choice of
// device, opening, then the transfer. A failure before the transfer stops the chain with a
// message.
void CMainFrame::OnFileScanImage()
{
    CLang* lang = CLang::Instance();
    if (!InitTwain(m_hWnd) || !OpenSourceManager()) {
        TellScan(lang->GetString(L"IDS_SCAN_NO_SANE"));
        return;
    }
    if (!ChooseDataSource()) {
        TellScan(lang->GetString(L"IDS_SCAN_NO_DEVICE"));
        return;
    }
    if (!OpenDataSource() || !RequestImageCount(-1)) {
        TellScan(lang->GetString(L"IDS_SCAN_FAILED") + L"\n" + GetSourceName() + L": " + GetLastError());
        return;
    }
    // A false result with an empty error text ends quietly; only a failure that left a message is
    // logged and shown. Either way control goes on to CloseDataSource.
    if (!EnableDataSource() && !GetLastError().IsEmpty()) {
        CLogger::Instance()->Log(2, L"scan %s: %s", GetSourceName().GetString(), GetLastError().GetString());
        TellScan(lang->GetString(L"IDS_SCAN_FAILED") + L"\n" + GetSourceName() + L": " + GetLastError());
    }
    // The scanner is free again for other programs.
    CloseDataSource();
}

void CMainFrame::OnUpdateFileScanImage(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
}

// The dialog works on copies, so Cancel returns false and leaves the caller's settings as they
// were.
bool CMainFrame::AskScanSettings(const std::vector<tagScanSource>& sources, tagScanSettings& settings)
{
    CDlgScanSource dlg(this);
    dlg.m_vecSources = sources;
    dlg.m_settings = settings;
    if (dlg.DoModal() != IDOK)
        return false;
    settings = dlg.m_settings;
    return true;
}

bool CMainFrame::DeliverImage(const QImage& img, int nBitsPerPixel)
{
    return InsertScannedImage(img, nBitsPerPixel);
}

bool CMainFrame::InsertScannedImage(const QImage& img, int nBitsPerPixel)
{
    auto* view = dynamic_cast<COrvCADView*>(GetActiveView());
    // No active view, or one of another kind, ends here without a message, while an unusable image
    // below is reported to the user.
    auto* doc = view ? dynamic_cast<COrvCADDoc*>(view->GetDocument()) : nullptr;
    if (!doc)
        return false;
    if (img.isNull() || img.width() <= 0 || img.height() <= 0 || nBitsPerPixel <= 0) {
        TellScan(CLang::Instance()->GetString(L"IDS_SCAN_BAD_IMAGE"));
        return false;
    }
    // Its own size at the scan's resolution, selected, one undo step.
    if (!view->InsertPictureImage(img, CString(), view))
        return false;
    // Reached only once the picture is in the drawing, so a failed insertion leaves the transform
    // pages and m_bRedraw alone.
    doc->EnableTransformPages(1);
    doc->RefreshTransformPages(1, 1);
    m_bRedraw = 1;
    return true;
}
