// CDlgAxisCfg: the two extended axes (0 and 1) of a card parameter set,
// each with its 23 settings. The dialog edits a copy: OK checks every value
// of an enabled axis against its range and their order (speeds, travel) and
// keeps the copy for the caller; Cancel leaves it untouched. A disabled axis
// keeps what it holds unchecked.
#pragma once

#include <vector>

#include "ComboBox.h"
#include "DialogEx.h"
#include "ZdcPar.h"

class CDlgAxisCfg : public CDialogEx {
public:
    enum { IDD = 8101 };
    static constexpr int kFieldCount = 23;

    explicit CDlgAxisCfg(CWnd* pParent = nullptr);

    // 2: the axis settings of a parameter set (the only mode built).
    int m_nMode = 2;
    // Non-zero: the set and card are shown, not chosen.
    int m_bFixedSet = 0;
    void SetZdcPar(const tagZdcPar& par) { m_zdc = par; }
    const tagZdcPar& GetZdcPar() const { return m_zdc; }
    void SetZdcParNames(const std::vector<CString>& names) { m_vecNames = names; }
    void SetDevices(const std::vector<CString>& ids) { m_vecDevices = ids; }
    void SetZdcParIndex(int index) { m_nZdcIndex = index; }
    int GetZdcParIndex() const { return m_nZdcIndex; }
    void SetDevIndex(int index) { m_nDevIndex = index; }

    BOOL OnInitDialog() override;
    void OnOK() override;

    // Checks one axis as OK does; an empty text when it passes, else what
    // is wrong (language texts), for the axis numbered n.
    static CString CheckAxis(const tagAxisPar& axis, unsigned n);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnAxisChanged();
    DECLARE_MESSAGE_MAP()

private:
    void ShowAxis(int axis);
    // Reads the fields into the axis shown; false (and told) when one is no number.
    bool ReadAxis(int axis);

    tagZdcPar m_zdc;
    std::vector<CString> m_vecNames;
    std::vector<CString> m_vecDevices;
    int m_nZdcIndex = 0;
    int m_nDevIndex = 0;
    int m_nAxisShown = 0;
    CComboBox m_comboAxis;
};
