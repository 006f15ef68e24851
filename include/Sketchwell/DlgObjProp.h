// CDlgObjProp: the property dialog of the properties pane. Its top shows
// the selection's caption and frame (left, top, width, height in
// millimetres); below, two child windows: the shape page (a text with its
// font, bar code and variable-text parts; arc angles, circle, polygon,
// rectangle corners, delay and encoder values) and the fill page (the hatch
// of a single shape). Apply hands the caption and frame to whoever the
// program installed and the rest to the document, one undo step per change.
#pragma once

#include <functional>
#include <memory>

#include "Dialog.h"
#include "Gdiplus.h"
#include "ObjPropPage.h"
#include "VartextPar.h"

class CBaseDoc;
class CBaseShape;
class CFonts;
struct tagObjPropWidgets;

#define IDD_DLG_OBJPROP_FORM 135

struct tagObjPropValues {
    CString strCaption;
    Gdiplus::RectF rcFrame{};  // X left, Y top (y grows upwards)
    int nCount = 0;            // shapes selected
};

class CDlgObjProp : public CDialog {
public:
    explicit CDlgObjProp(CWnd* pParent = nullptr);
    ~CDlgObjProp() override;
    using CDialog::UpdateData;
    // Shows the selection of doc (shape: the one to name, else the first
    // selected); nMode non-zero: the pages show a single shape's values.
    void UpdateData(CBaseDoc* doc, int nMode, CBaseShape* shape);
    // The fill page reads the shown shape's hatch again.
    void UpdateFillData();
    // Reads the edits and hands them on (nothing without a selection).
    void Apply();
    void OnBnClickedBtnApply() { Apply(); }
    // The text field takes the keyboard focus, all of it selected, so a
    // user types the new text at once.
    void OnFocusText();
    // doc is going: the pane lets go of it.
    void ForgetDocument(CBaseDoc* doc);
    const tagObjPropValues& GetValues() const { return m_values; }
    // The height that shows the frame fields and both pages whole (also the
    // widget's minimum height): a pane shorter than that scrolls the dialog.
    int MinimumHeight() const;
    // Why the last apply left a text or code as it was (empty when it did not).
    const CString& GetLastError() const { return m_strLastError; }
    // The two child windows (0 shape page, 1 fill page); 0x471 refreshes them.
    CObjPropPage* GetChildPage(int n) { return n == 0 ? &m_wndShape : n == 1 ? &m_wndFill : nullptr; }
    // What Apply does with the caption and frame (the program installs it).
    std::function<void(const tagObjPropValues& before, const tagObjPropValues& after)> m_fnApply;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnApply() { Apply(); }
    // A docked pane, never ended: Enter applies the fields, Escape does nothing.
    void OnOK() override { Apply(); }
    void OnCancel() override {}
    void OnSize(UINT nType, int cx, int cy);
    LRESULT OnObjPropNotify(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void BuildPages();
    void BuildSections();
    void BuildVarSection(class QFormLayout* form);
    // The fill page has a section to show (the shown shape takes a fill).
    bool FillShown() const;
    // The dialog's minimum height and the pages' places follow what the pages hold.
    void FitPages();
    int PagesWidth() const;
    void Refresh();
    CBaseShape* ShownShape() const;
    void ShowShape(CBaseShape* shape);
    void ShowText(const CFonts& text);
    void ShowShapeValues(CBaseShape* shape);
    void ShowFill(CBaseShape* shape);
    void ShowKindRows();
    void ApplyText(CFonts& text);
    void ApplyShapeValues(CBaseShape& shape);
    void ApplyFill(CBaseShape& shape);
    // The variable-text part list and the chosen part's fields.
    void FillPartList();
    void ShowPart(int index);
    // bPreview: the preview is made anew (a text-file or database part reads
    // its source for it).
    void StorePart(bool bPreview = true);
    void AddPart();
    void RemovePart();
    void UpdatePreview();

    tagObjPropValues m_values, m_shown;
    CBaseDoc* m_pDoc = nullptr;  // not owned
    GUID m_guidShown{};
    bool m_bHasShape = false;
    bool m_bLoading = false;
    bool m_bApplying = false;  // the pages are being applied: no reload from the shape
    VARTEXT_PAR m_vpEdit;      // the parts as edited, applied with the text
    int m_nPart = -1;
    bool m_bSourceTyped = false;  // a source field was typed in since the preview was made
    CString m_strLastError;
    CObjPropPage m_wndShape, m_wndFill;
    std::unique_ptr<tagObjPropWidgets> m_w;
};
