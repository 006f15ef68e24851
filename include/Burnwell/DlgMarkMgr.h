// The pen-list dialog of the mark-operation pane: each pen of the current
// pen list with its colour, name, enable, speed, power, frequency, pulse
// width and passes. A click chooses a pen (the program gives it to the
// selected shapes), a double click opens its parameters.
#pragma once

#include <QHash>
#include <QString>
#include <functional>
#include <vector>

#include "Dialog.h"
#include "PenPar.h"

class QIcon;
class QTreeWidget;
class QTreeWidgetItem;

class CDlgMarkMgr : public CDialog {
    DECLARE_DYNAMIC(CDlgMarkMgr)
public:
    CDlgMarkMgr();
    BOOL Create(UINT nIDTemplate = 136, CWnd* pParentWnd = nullptr) override;

    // While set, the pens mark with the default parameters: hosts may not
    // set them and the pen dialog does not open.
    void SetUseDefaultParam(int use);
    // Shows pen's row again from the pen list and selects it.
    void UpdatePenListState(int pen);
    // The pen list to show (not owned; the caller keeps it alive).
    void UpdateList(std::vector<tagPenPar>* pens);
    // Selects pen's row.
    void UpdateContent(int pen);
    int GetCurPen() const { return m_nCurPen; }
    // The row texts of a pen (number, name, on, speed, power, frequency,
    // pulse width, passes), and one column's text of them.
    static std::vector<CString> PenTexts(int pen, const tagPenPar& par);
    static CString PenText(int column, int pen, const tagPenPar& par);
    // The pen's parameter dialog; true when the pen took new values.
    bool EditPen(int pen);
    QTreeWidget* GetPenTree() const { return m_pTree; }

    int m_bUseDefaultParam = 0;
    // A user chose pen in the list (the program gives it to the selection).
    std::function<void(int pen)> m_fnPenChosen;
    // A pen's values changed in its dialog.
    std::function<void(int pen)> m_fnPenEdited;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    void OnDefaultClicked();
    // The list takes the height the pane gives; the check box stays below it.
    void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    void FillList();
    void FillRow(int pen);
    // The last row filled: pens mostly share their values, and a value
    // equal to that row's takes its text instead of being formatted again.
    struct LastRow {
        const tagPenPar* par = nullptr;
        QString texts[8];
    };
    void FillItem(QTreeWidgetItem& item, int pen, const std::function<QIcon(unsigned int)>& swatch,
                  LastRow* last = nullptr) const;
    void SelectRow(int pen);
    void FitColumns();

    std::vector<tagPenPar>* m_pPens = nullptr;
    int m_nCurPen = -1;
    QTreeWidget* m_pTree = nullptr;  // owned by the dialog's widget
    bool m_bFilling = false;
    // Each column's measured heading and texts, until the list's font or
    // style changes (the headings are set once).
    struct ColumnWidths {
        int head = -1;
        QHash<QString, int> texts;
    };
    std::vector<ColumnWidths> m_vecColumnWidths;
    // What the rows show since the last whole fill (the pens, the default
    // parameters' grey, the on and off words); cleared when a row changes alone.
    struct Shown {
        std::vector<tagPenPar> pens;
        int useDefault = 0;
        CString on, off;
    };
    Shown m_shown;
    bool ShowsAlready(const std::vector<tagPenPar>& pens) const;
};
