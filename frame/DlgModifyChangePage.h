// CDlgModifyChangePage: what the five pages of the transform pane share: the
// bound document and view, the nine reference points of the selection, the
// inputs that follow the selection, and apply and apply-to-copy.
#pragma once

#include <vector>

#include "DialogEx.h"
#include "DialogTemplate.h"
#include "ShapePoint.h"

class CBaseView;
class COrvCADDoc;

#define IDC_EDIT_X 1066
#define IDC_EDIT_Y 1081
#define IDC_EDIT_ANGLE 1390
#define IDC_BTN_APPLY 1105
#define IDC_BTN_APPLY_COPY 1265
#define IDC_CHK_RELATIVE 1448
#define IDC_BTN_LOCK 1274
#define IDC_BTN_MIRROR_X 1270
#define IDC_BTN_MIRROR_Y 1273
#define IDC_REF_FIRST 1129
#define IDC_REF_ROTATE_FIRST 1138

// Posted by the pane when the bound document's selection changed (refresh,
// no parameters) or its pages are to be enabled (lParam 1) or disabled.
#define WM_MODIFYPAGE_REFRESH_MOVE 0x464
#define WM_MODIFYPAGE_REFRESH_ROTATE 0x465
#define WM_MODIFYPAGE_REFRESH_SIZE 0x466
#define WM_MODIFYPAGE_REFRESH_MIRROR 0x467
#define WM_MODIFYPAGE_REFRESH_SLOPE 0x468
#define WM_MODIFYPAGE_ENABLE_MOVE 0x4C8
#define WM_MODIFYPAGE_ENABLE_ROTATE 0x4C9
#define WM_MODIFYPAGE_ENABLE_MIRROR 0x4CA
#define WM_MODIFYPAGE_ENABLE_SIZE 0x4CB
#define WM_MODIFYPAGE_ENABLE_SLOPE 0x4CC

class CDlgModifyChangePage : public CDialogEx {
    DECLARE_DYNAMIC(CDlgModifyChangePage)
public:
    void SetDocView(COrvCADDoc* pDoc, CBaseView* pView);
    COrvCADDoc* GetDoc() const { return m_pDoc; }
    // Re-reads the selection (on the page's refresh message).
    virtual void RefreshFromSelection();
    UINT GetRefreshMessage() const { return m_nRefreshMsg; }
    UINT GetEnableMessage() const { return m_nEnableMsg; }
    // Enables or disables every input of the page.
    virtual void EnableInputs(bool bEnable);
    // The checked reference point (0 to 8), -1 when none is.
    int GetCheckedRef() const;
    void CheckRef(int nIndex);
    const std::vector<tagPOINTF>& GetRefPoints() const { return m_vecRefPoints; }

    void OnApply();
    void OnApplyCopy();
    // Whether every number edit of the page holds a number; the first that
    // does not is said and focused.
    bool InputsAreNumbers();
    void ShowTransformed();

    // The picture (a resource path) and tooltip key of a picture button,
    // shown pressed when bDown; redrawn at once.
    static void SetButtonPicture(CWnd* pDlg, int nID, const char* pszIcon, const wchar_t* pszTipKey, bool bDown);
    // The controls every page has: the X and Y edits (with unit labels
    // unitX and unitY, none when 0), the reference grid and both buttons.
    static kvt::DialogTemplate BaseTemplate(int nFirstRef, int unitX, int unitY, const wchar_t* pszUnitKey);

protected:
    CDlgModifyChangePage(UINT nTemplate, UINT nRefreshMsg, UINT nEnableMsg, int nFirstRef);

    BOOL OnInitDialog() override;
    // The page's transform; bCopy: on copies of the selection, which the
    // page makes (DuplicateCopies) once its input is accepted.
    virtual void Transform(bool bCopy) = 0;
    // The inputs besides the shared ones (edits, buttons, references).
    virtual std::vector<int> ExtraInputs() const { return {}; }
    // Copies of the selection become the selection (one undo step);
    // false when the view shows no selected tracker (nothing is made).
    bool DuplicateCopies(bool bSelect = true);
    bool HasTracker() const;
    // Whether the document has a selection the pages may change.
    bool HasUsableSelection() const;
    // Re-reads the reference points (and offsets when wanted).
    void ReadRefPoints(bool bOffsets);
    // The points and offsets follow the transformed selection.
    void FollowSelection();
    // The number in edit nID; NaN when the text is no finite number.
    float GetFloat(int nID) const;
    void SetFloat(int nID, double value);
    bool IsChecked(int nID) const;
    void SetChecked(int nID, bool bCheck);
    // A click on reference box nID: it alone is checked, then shown.
    void OnRefClicked(UINT nID);
    // Shows reference point k in the edits (the Move and Rotate pages).
    virtual void ShowRefPoint(int k) { (void)k; }
    LRESULT OnRefreshMsg(WPARAM wParam, LPARAM lParam);
    LRESULT OnEnableMsg(WPARAM wParam, LPARAM lParam);
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnOK() override {}
    void OnCancel() override {}

    COrvCADDoc* m_pDoc = nullptr;  // not owned
    CBaseView* m_pView = nullptr;  // not owned
    std::vector<tagPOINTF> m_vecRefPoints;
    std::vector<tagPOINTF> m_vecRefOffsets;
    UINT m_nRefreshMsg;
    UINT m_nEnableMsg;
    int m_nFirstRef;

    DECLARE_MESSAGE_MAP()
};
