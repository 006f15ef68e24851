// The common part of the special-marking dialogs: the values a dialog asks
// (edits, axis and direction lists), the Mark and Stop buttons and the
// status line. Mark turns the values into parts (BuildParts of the dialog),
// marks them as one job on the current card with the axis steps between
// them, and follows the job until it ends.
#pragma once

#include <vector>

#include "Dialog.h"
#include "DialogTemplate.h"
#include "MarkPart.h"
#include "PenPar.h"
#include "String.h"

class CDocument;
class CView;
class CParaMgr;
class CMarkMgr;

// One row of a dialog: its label's language key, its control id and kind.
struct tagExtField {
    const wchar_t* pszLabelKey;
    int nId;
    kvt::CtrlKind kind;
};

class CExtMarkDlg : public CDialog {
public:
    CExtMarkDlg(UINT nIDTemplate, const wchar_t* pszCaptionKey, const std::vector<tagExtField>& fields);
    ~CExtMarkDlg() override;

    // The document whose drawing is marked (null: none), its view and the
    // system parameters (not owned).
    void SetParam(CDocument* pDoc, CView* pView, CParaMgr* pParaMgr);
    // The card marked on, and the pens of the drawing (the system's pens
    // when empty).
    void SetMarkTarget(CMarkMgr* pMarkMgr, const CString& strDevId, const std::vector<tagPenPar>& pens);
    // The parameter set the mark takes (its index in the manager); -1: the card's.
    void SetZdcParIdx(int nIdx) { m_nZdcParIdx = nIdx; }

    // Whether a mark runs.
    bool IsMarking() const { return m_bMarking; }

protected:
    BOOL OnInitDialog() override;
    // The parts to mark from the dialog's values; false with the language
    // key of what is wrong.
    virtual bool BuildParts(std::vector<tagMarkPart>& parts, CString& errorKey) = 0;

    // The visible shapes of the document as marking paths, all together or
    // one list per shape.
    std::vector<tagMarkPolyline> DocumentPaths() const;
    std::vector<std::vector<tagMarkPolyline>> DocumentShapePaths() const;

    void OnMarkClicked();
    void OnStopClicked();
    void OnTimer(UINT_PTR nIDEvent);
    void ShowStatus(const wchar_t* key);

    CDocument* m_pDoc = nullptr;
    CView* m_pView = nullptr;
    CParaMgr* m_pParaMgr = nullptr;
    CMarkMgr* m_pMarkMgr = nullptr;
    CString m_strDevId;
    std::vector<tagPenPar> m_vecPens;
    int m_nZdcParIdx = -1;
    bool m_bMarking = false;

    DECLARE_MESSAGE_MAP()
};
