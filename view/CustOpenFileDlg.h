// CCustOpenFileDlg: the program's open dialog with a preview pane and three
// boxes (show preview, place at centre, DXF in inches). While the preview box
// is ticked, each file the user picks is read and drawn, fitted, in the pane.
// The dialog only reports the choices; its callers open or import the file.
#pragma once

#include <QColor>
#include <QImage>

#include <memory>
#include <vector>

#include "FileDialog.h"
#include "Gdiplus.h"

class CBaseShape;
class QPainter;
class QRect;

class CCustOpenFileDlg : public CFileDialog {
public:
    // hideMask: bit 0 hides the centre box, bit 1 the preview box, any bit the DXF-inch box.
    CCustOpenFileDlg(BOOL bOpen, LPCTSTR lpszDefExt, LPCTSTR lpszFileName, DWORD dwFlags, LPCTSTR lpszFilter,
                     CWnd* pParentWnd, DWORD dwSize = 0, BOOL bVistaStyle = FALSE, int nHideMask = 0);
    ~CCustOpenFileDlg() override;

    // The choices: set before DoModal, read after IDOK.
    int m_nDxfInch = 0;
    int m_nPreView = 0;
    int m_nCenter = 1;

    // Reads path for the preview by its extension; false (the preview empty)
    // when the file is missing, unreadable or too large (said).
    bool PreviewFile(const CString& path);
    void ClearPreview();
    const std::vector<std::unique_ptr<CBaseShape>>& GetPreviewShapes() const { return m_vecPreview; }
    const QImage& GetPreviewImage() const { return m_imgPreview; }
    // Draws the preview fitted into client.
    void DrawPreview(QPainter& p, const QRect& client) const;
    // The scale that fits bounds into a client of w x h, a little smaller so
    // the drawing keeps a margin; always positive.
    static double PreviewScale(double w, double h, const Gdiplus::RectF& bounds);
    bool IsBoxShown(int box) const;  // 0 preview, 1 centre, 2 DXF in inches

protected:
    void CustomizeQtDialog(QFileDialog& dlg) override;

private:
    int m_nHideMask;
    QColor m_crBack = Qt::white;
    Gdiplus::RectF m_rcPreview{};
    std::vector<std::unique_ptr<CBaseShape>> m_vecPreview;
    QImage m_imgPreview;
    CString m_strLastPath;
};
