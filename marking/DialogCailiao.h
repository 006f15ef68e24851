// CDialogCailiao: the material assistant. Builds a test grid of up to 16 x 16
// cells, each with a pen of its own whose values rise along X and Y, shows it
// in its preview (cells selected by clicking), and marks or traces with the
// red light all or the selected cells on the active drawing's card. The grid
// and its pens are the dialog's own; nothing enters a document. Settings in
// section "CAILIAO_MARK" of "config/DlgPar.cfg", fill parameters in
// "config/fillPara_cl.cfg".
#pragma once

#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "CailiaoGrid.h"
#include "DialogEx.h"
#include "MarkCtlData.h"
#include "ZdcPar.h"

class CBaseShape;
class CMarkMgr;
class CMyStatic;

#define IDD_DLG_CAILIAO 580
#define IDC_CAILIAO_PREVIEW 2046
#define IDC_CAILIAO_GENERATE 2035
#define IDC_CAILIAO_FILL 2045
#define IDC_CAILIAO_REDLIGHT 2041
#define IDC_CAILIAO_MARK 2042
#define IDC_CAILIAO_SELONLY 2020
#define IDC_CAILIAO_STATUS 1126
#define IDC_CAILIAO_MAPX 2036
#define IDC_CAILIAO_MAPY 2037
#define IDC_CAILIAO_MINX 2025
#define IDC_CAILIAO_GAPX 2026
#define IDC_CAILIAO_MINY 2027
#define IDC_CAILIAO_GAPY 2028
#define IDC_CAILIAO_NUMX 2043
#define IDC_CAILIAO_NUMY 2044
#define IDC_CAILIAO_SPEED 2059
#define IDC_CAILIAO_POWER 2061
#define IDC_CAILIAO_FREQ 2063
#define IDC_CAILIAO_QPULSE 2065
#define IDC_CAILIAO_WIDTH 2038
#define IDC_CAILIAO_HEIGHT 2039
#define IDC_CAILIAO_GAP 2040
#define ID_TIMER_MARKSTATE 508

// What the dialog needs of the main frame.
struct tagCailiaoFrame {
    std::function<bool()> devicePresent;
    std::function<void()> suspendIoMark;    // IO inputs start no marks while open
    std::function<void()> enableIoMark;     // and do again once closed
    std::function<void()> setStopMark;      // a run is cut short at close
    std::function<void()> endAutoRedLight;  // the marking pane's automatic red light
};

class CDialogCailiao : public CDialogEx {
    DECLARE_DYNAMIC(CDialogCailiao)
public:
    // docPath: the active drawing (its card and parameter set are used).
    CDialogCailiao(CMarkMgr& mgr, const CString& docPath, const std::vector<tagPenPar>& pens, const tagZdcPar& zdc,
                   tagCailiaoFrame frame, CWnd* pParent = nullptr);
    ~CDialogCailiao() override;
    BOOL OnInitDialog() override;

    void OnGenerate();
    void OnMark();
    void OnRedLight();
    void OnFill();
    void UpdateParamEdits();

    bool IsRunning() const { return m_bRunning; }
    const std::vector<tagPenPar>& GetPens() const { return m_vecPens; }
    const std::vector<std::unique_ptr<CBaseShape>>& GetGrid() const { return m_vecGrid; }
    CMyStatic* GetPreview() const { return m_pPreview; }
    const CString& GetDeviceId() const { return m_strDevId; }

protected:
    void OnTimer(UINT_PTR nIDEvent);
    LRESULT OnStarted(WPARAM, LPARAM);
    void OnOK() override;
    void OnCancel() override;
    DECLARE_MESSAGE_MAP()

private:
    void StartRun(bool redLight);
    void StopRun();
    void SetRunningUi(bool running);
    void EnableInputs(bool on);
    void ReadControls();
    void WriteControls();
    void LoadSettings();
    void SaveSettings();
    void StopAndRelease();
    void JoinWorker();
    void SetStatus(const CString& text);

    CMarkMgr& m_mgr;
    CString m_strDocPath;
    CString m_strDevId;
    std::vector<tagPenPar> m_vecPens;
    tagZdcPar m_zdc;
    tagCailiaoFrame m_frame;
    FILLED_PARS m_fill;
    tagMarkCtlData m_ctl;
    tagCailiaoSettings m_set;
    std::vector<std::unique_ptr<CBaseShape>> m_vecGrid;
    bool m_bRunning = false;
    bool m_bRedLight = false;
    bool m_bGenerated = false;
    std::thread m_worker;
    CMyStatic* m_pPreview = nullptr;  // child of the dialog's widget
};
