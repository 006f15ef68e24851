// CDlgScrew: the spiral dialog. Edits a copy of the spiral parameters; on
// OK a spiral (an Archimedean polyline from the inner to the outer radius,
// with whole circles before and after it) is centred on the shape given and
// handed to the host as one new shape with one undo step.
#pragma once

#include <memory>

#include "Dialog.h"
#include "ScrewPar.h"
#include "ShapePoint.h"

class CBaseDoc;
class CBaseShape;
class CBaseView;
class CSketchHost;

#define IDD_DLG_SCREW 1460

class CDlgScrew : public CDialog {
public:
    explicit CDlgScrew(CWnd* pParent = nullptr);

    void SetParam(const SCREW_PAR& par) { m_par = par; }
    const SCREW_PAR& GetParam() const { return m_par; }
    // The spiral about centre (null when the parameters give none or too
    // many points).
    static std::unique_ptr<CBaseShape> MakeSpiral(const SCREW_PAR& par, const tagPOINTF& centre);

    CBaseDoc* m_pDoc = nullptr;      // not owned
    CBaseView* m_pView = nullptr;    // not owned
    CSketchHost* m_pHost = nullptr;  // not owned; receives the spiral
    CBaseShape* m_pShape = nullptr;  // the shape the spiral is centred on

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

private:
    SCREW_PAR m_par;
};
