// CDlgSetting: the system-parameters dialog. It edits the system and drawing
// parameters the program reads (auto-save, run log, language, look, the
// view's switches, the work area, nudging); OK checks every range, writes the
// values back and saves them in the configuration file; Cancel changes
// nothing, neither the parameters nor the file. The run log's and the
// language's settings live in the configuration file alone.
#pragma once

#include "ComboBox.h"
#include "DialogEx.h"
#include "DrawPar.h"
#include "SysPar.h"

class CDlgSetting : public CDialogEx {
public:
    enum { IDD = 620 };

    // pSysPar, pDrawPar: written on OK only. strCfgPath: the configuration
    // file (through the marking manager's cache, which the program shares).
    CDlgSetting(tagSysPar* pSysPar, tagDrawPar* pDrawPar, const CString& strCfgPath, CWnd* pParent = nullptr);

    // Shown in the dialog; the settings are the program's, not the user's.
    void SetCurrentLoginName(const CString& strName);

    BOOL OnInitDialog() override;
    void OnOK() override;

    // The run log's level (ILOGLEVEL), its retention index (ILOGLEAVEDAY,
    // 0 to 4: 1, 7, 15, 30 days, all) and the language file (LANGFILEPATH,
    // read at start), as the configuration holds them; after OK, as chosen.
    int GetLogLevel() const { return m_nLogLevel; }
    int GetLogLeaveDay() const { return m_nLogDays; }
    CString GetLangFile() const { return m_strLangFile; }

    // Ranges checked on OK.
    static constexpr int kMaxAutoSaveMinutes = tagSysPar::kMaxAutoSaveMinutes;
    static constexpr int kMaxLogLevel = 3;
    static constexpr int kLookCount = 10;
    static constexpr float kMaxWorkArea = 30000.0f;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    void InitTexts();
    void InitCombos();
    void WriteConfig();

    tagSysPar* m_pSysPar;
    tagDrawPar* m_pDrawPar;
    CString m_strCfgPath;
    CString m_strLoginName;
    CString m_strLangFile;

    CComboBox m_comboLogLevel;
    CComboBox m_comboLogDays;
    CComboBox m_comboLanguage;
    CComboBox m_comboLook;

    int m_nAutoSaveMinutes = 0;
    int m_nLogLevel = 2;
    int m_nLogDays = 4;
    int m_nLanguage = 0;
    int m_nLook = 0;
    int m_bShowRuler = 1;
    int m_bShowGrid = 0;
    int m_bShowGuideLine = 1;
    int m_bShowWorkArea = 1;
    int m_bStandardTextHeight = 0;
    float m_fWkX = 0;
    float m_fWkY = 0;
    float m_fWkWidth = 0;
    float m_fWkHeight = 0;
    float m_fGridPlex = 0;
    float m_fNudge = 0;
    float m_fBigNudge = 0;
    float m_fRotate = 0;
};
