// CDlgModifyChangeMirror: the transform pane's Mirror page: the selection
// scaled by typed percentages about a reference point, then mirrored left
// to right and/or top to bottom.
#pragma once

#include "DlgModifyChangePage.h"

#define IDD_MODIFYCHANGE_MIRROR 246

class CDlgModifyChangeMirror : public CDlgModifyChangePage {
    DECLARE_DYNAMIC(CDlgModifyChangeMirror)
public:
    CDlgModifyChangeMirror();
    void OnLock();
    void OnMirrorX();
    void OnMirrorY();
    int GetMirrorFlags() const { return m_nMirror; }

    // The smallest (exclusive) and largest side the scaling may give.
    static constexpr float kMinSide = 0.001f;
    static constexpr float kMaxSide = 30000.0f;

protected:
    BOOL OnInitDialog() override;
    void Transform(bool bCopy) override;
    std::vector<int> ExtraInputs() const override { return {IDC_BTN_LOCK, IDC_BTN_MIRROR_X, IDC_BTN_MIRROR_Y}; }
    void OnXChanged();
    void OnYChanged();
    void ShowButtons();

    int m_bLock = 1;
    int m_nMirror = 0;  // bit 0: left to right, bit 1: top to bottom

    DECLARE_MESSAGE_MAP()
};
