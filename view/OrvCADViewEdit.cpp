// COrvCADView: the view's edit commands: repeat the last command, cancel
// the selection and the snap toggles.
#include "BaseDoc.h"
#include "BaseMarkMgr.h"
#include "CommandIds.h"
#include "CommandTable.h"
#include "IniFile.h"
#include "Lang.h"
#include "OrvCADDoc.h"
#include "OrvCADView.h"
#include "ViewFrameCalls.h"

UINT COrvCADView::RepeatCommandId(int nCode)
{
    if (const CommandRow* row = FindRepeatCommand(nCode))
        return row->nId;
    // Codes of the tools and commands that repeat nothing; the pick tool for
    // everything else.
    const bool known = nCode >= CAD_TOOL_EDITNODE && nCode <= MaxRepeatCode();
    return known ? 0 : ID_TOOL_PICK;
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
    if (id == ID_TOOL_PICK)
        SetPickTool();
    else if (id != 0)
        CViewFrameCalls::Get().RunCommand(id);
}

void COrvCADView::OnCancelSelect()
{
    // The property pane, the object list, the transform pages and the
    // status bar let go of the selection with the drawing.
    if (auto* doc = dynamic_cast<COrvCADDoc*>(GetDocument())) {
        doc->ClearSelection();
        doc->OnSelectionChanged();
    } else {
        CViewFrameCalls::Get().SelectionChanged();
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
