// CDlgFill: the fill dialog. Edits a copy of the fill parameters; on OK,
// DoFill hands them to the document: a refill of what is filled and a fill
// of the rest (SetFillParam), or a fill of the given shapes.
#pragma once

#include <vector>

#include "Dialog.h"
#include "FilledPars.h"
#include "MessageMap.h"

class CBaseDoc;
class CBaseShape;
class CBaseView;

#define IDD_DLG_FILL 1420

class CDlgFill : public CDialog {
public:
    explicit CDlgFill(CWnd* pParent = nullptr);

    void SetParam(const FILLED_PARS& par, int nReserved);
    const FILLED_PARS& GetParam() const { return m_par; }
    void SetFillDelayFlag(int n) { m_nFillDelay = n; }
    int GetFillDelayFlag() const { return m_nFillDelay; }
    // Applies the parameters to the document (after OK).
    void DoFill();

    FILLED_PARS m_parStart;        // the values the dialog started with
    CBaseDoc* m_pDoc = nullptr;    // not owned
    CBaseView* m_pView = nullptr;  // not owned
    std::vector<CBaseShape*> m_vecShapes;
    int m_bEditFill = 0;  // the selection is filled already: refill it
    int m_nReserved = 0;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    // Takes the fill off the selection and closes (nothing more to apply).
    void OnDeleteFill();
    DECLARE_MESSAGE_MAP()

private:
    FILLED_PARS m_par;
    int m_nFillDelay = 0;
};
