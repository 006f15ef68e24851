// CDialogOffset: the path-offset values in the offset pane: the offset
// length, whether the original goes and whether corners turn in arcs. The
// view's offset click reads them.
#pragma once

#include "DialogEx.h"

#define IDC_CHECK_DELETE_OLD 1225
#define IDC_CHECK_OFFSET_IN 1226
#define IDC_CHECK_ARC_TRANSITION 1227
#define IDC_EDIT_OFFSET_LENGTH 1036
#define IDC_STATIC_OFFSET_LENGTH 1229
#define IDC_STATIC_OFFSET_MM 1231

class CDialogOffset : public CDialogEx {
    DECLARE_DYNAMIC(CDialogOffset)
public:
    CDialogOffset();

    int m_bDeleteOld = 0;
    int m_bOffsetIn = 0;
    int m_bArcTransition = 0;
    float m_fOffsetLength = 1.0f;  // millimetres

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    // The dialog lives in its pane: Enter and Escape never close it.
    void OnOK() override {}
    void OnCancel() override {}
};
