// CDlgObjProp: the property dialog of the properties pane: the selection's
// caption and its frame (left, top, width, height in millimetres).
// Apply hands the typed values to whoever the program installed.
#pragma once

#include <functional>

#include "Dialog.h"
#include "Gdiplus.h"

class CBaseDoc;
class CBaseShape;

#define IDD_DLG_OBJPROP_FORM 135

struct tagObjPropValues {
    CString strCaption;
    Gdiplus::RectF rcFrame{};  // X left, Y top (y grows upwards)
    int nCount = 0;            // shapes selected
};

class CDlgObjProp : public CDialog {
public:
    explicit CDlgObjProp(CWnd* pParent = nullptr);
    using CDialog::UpdateData;
    // Shows the selection of doc (shape: the one to name, else the first
    // selected); mode is kept for the callers.
    void UpdateData(CBaseDoc* doc, int nMode, CBaseShape* shape);
    // Reads the edits and hands them on (nothing without a selection).
    void Apply();
    const tagObjPropValues& GetValues() const { return m_values; }
    // What Apply does with the values (the program installs it).
    std::function<void(const tagObjPropValues& before, const tagObjPropValues& after)> m_fnApply;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnApply() { Apply(); }
    DECLARE_MESSAGE_MAP()

private:
    tagObjPropValues m_values, m_shown;
};
