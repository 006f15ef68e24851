// COrvCADView: the view's edit commands: repeat the last command, cancel
// the selection and the snap toggles.
#include "BaseDoc.h"
#include "BaseMarkMgr.h"
#include "IniFile.h"
#include "Lang.h"
#include "OrvCADView.h"
#include "ViewFrameCalls.h"

UINT COrvCADView::RepeatCommandId(int nCode)
{
    static const UINT kIds[] = {
        0,     0,     32788, 0,     32789, 32799, 32800, 32792, 32790, 32802, 32804, 32801, 0,
        32805, 32807, 32818, 0,     0,     0,     32787, 32967, 32795, 46011, 32972, 32820, 40062,
        33006, 40033, 40034, 45020, 40025, 40066, 32983, 32827, 32828, 32929, 32940, 32944, 32945,
        32899, 32837, 32838, 32839, 32842, 32840, 32841, 32843, 32990, 32991, 32992, 46040, 46054,
    };
    // Codes that repeat nothing.
    if (nCode == 3 || nCode == 12 || (nCode >= 16 && nCode <= 18))
        return 0;
    if (nCode >= 2 && nCode < int(std::size(kIds)))
        return kIds[nCode];
    return 32787;  // the pick tool
}

void COrvCADView::OnRepeatCommand()
{
    if (m_nLastCmdKind != 1) {
        m_nSavedCmdKind = m_nLastCmdKind;
        m_nLastCmdKind = 1;
    } else {
        m_nLastCmdKind = m_nSavedCmdKind;
    }
    const UINT id = RepeatCommandId(m_nLastCmdKind);
    if (id == 32787)
        SetPickTool();
    else if (id != 0)
        CViewFrameCalls::Get().RunCommand(id);
}

void COrvCADView::OnCancelSelect()
{
    if (CBaseDoc* doc = GetDocument()) {
        for (CBaseShape* s : doc->GetSelection())
            s->SetSelectFlag(0, true);
        doc->ClearSelection();
    }
    m_bTrackerShown = 0;
    Redraw();
}

void COrvCADView::ToggleSnap(int which)
{
    static const wchar_t* const kKeys[] = {L"SnapGrid", L"SnapGuideline", L"SnapObject"};
    int* const settings[] = {m_pbSnapGrid, m_pbSnapGuide, m_pbSnapObject};
    if (which < 0 || which > 2)
        return;
    int& v = *settings[which];
    v = v == 0 ? 1 : 0;
    CBaseMarkMgr::InstanceOfIni(L"config/KvtCAD.cfg").SetInt(L"DRAWPAR", kKeys[which], v);
    CViewFrameCalls::Get().SetStatusText(
        380, FormatSnapStatus(*m_pbSnapGrid, *m_pbSnapGuide, *m_pbSnapObject, CLang::Instance()));
}
