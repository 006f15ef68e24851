// CDlgShapeOverlap: the modeless shaping dialog. Start stores the selection
// as the shapes to weld, trim or intersect with; the next click in the view
// on one shape (the target) runs the overlay, keeping the sources or the
// target when asked.
#pragma once

#include "DialogEx.h"
#include "ShapePoint.h"

class CBaseDoc;
class QCursor;
class CBaseView;

#define IDD_DLG_SHAPEOVERLAP 545
#define IDC_BTN_WELD 2017
#define IDC_BTN_TRIM 2018
#define IDC_BTN_INTERSECT 2019
#define IDC_CHECK_KEEP_SOURCE 2020
#define IDC_CHECK_KEEP_TARGET 2021
#define IDC_STATIC_OVERLAP_HINT 2022

class CDlgShapeOverlap : public CDialogEx {
    DECLARE_DYNAMIC(CDlgShapeOverlap)
public:
    CDlgShapeOverlap();

    CBaseDoc* m_pDoc = nullptr;    // not owned
    CBaseView* m_pView = nullptr;  // not owned
    int m_bKeepSource = 0;
    int m_bKeepTarget = 0;
    int m_nMode = 1;  // 1 weld, 2 trim, 3 intersect
    int m_bPickPending = 0;

    // Binds the dialog to a view and its document; picking ends.
    void SetDocView(CBaseDoc* pDoc, CBaseView* pView);
    // The release of a click in pView at pt: while picking there, the
    // overlay with the shape clicked. True when the click was the dialog's.
    bool OnViewClick(CBaseView* pView, const tagPOINTF& pt);
    // While picking in pView, the cursor of the mode (weld, trim, intersect)
    // over it; FALSE (nothing set) otherwise.
    BOOL OnViewSetCursor(CBaseView* pView);
    // The cursor of mode 1 weld, 2 trim, 3 intersect.
    static const QCursor& ModeCursor(int nMode);
    // Forgets pDoc and pView when they go.
    void Forget(const void* pGone);
    // The start button: enabled while a mode is chosen and bEnable.
    void EnableStart(bool bEnable);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override;
    void OnWeld() { SetMode(1); }
    void OnTrim() { SetMode(2); }
    void OnIntersect() { SetMode(3); }
    DECLARE_MESSAGE_MAP()

private:
    void SetMode(int mode);
    void EndPicking();
};
