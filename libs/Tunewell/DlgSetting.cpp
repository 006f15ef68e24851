/*
 * Edits the system and drawing settings in one dialog and writes them to the configuration file.
 * Values come from the caller's two structs and from the ini file, pass through member variables
 * that DoDataExchange ties to the controls, and go back on OK. Log level, log days and language
 * are kept in the ini file alone here, while the rest also goes into the structs. OnOK must fill
 * the structs before WriteConfig, which reads from them. Cancel leaves structs and file as they
 * were.
 */
#include "DlgSetting.h"

#include <initializer_list>
#include <iterator>
#include <mutex>

#include "BaseMarkMgr.h"
#include "DialogTemplate.h"
#include "IniFile.h"
#include "Lang.h"
#include "MsgBox.h"

namespace {

// The ids run on from 2301, so a new entry in the middle shifts those after it. The template,
// DoDataExchange and InitTexts refer to them by name.
enum {
    IDC_STATIC_SYS = 2301,
    IDC_STATIC_AUTOSAVE,
    IDC_EDIT_AUTOSAVE,
    IDC_STATIC_LOGLEVEL,
    IDC_COMBO_LOGLEVEL,
    IDC_STATIC_LOGDAYS,
    IDC_COMBO_LOGDAYS,
    IDC_STATIC_LANGUAGE,
    IDC_COMBO_LANGUAGE,
    IDC_STATIC_LOOK,
    IDC_COMBO_LOOK,
    IDC_STATIC_DRAW,
    IDC_CHECK_RULER,
    IDC_CHECK_GRID,
    IDC_CHECK_GUIDE,
    IDC_CHECK_WORKAREA,
    IDC_CHECK_TEXTHEIGHT,
    IDC_STATIC_WKX,
    IDC_EDIT_WKX,
    IDC_STATIC_WKY,
    IDC_EDIT_WKY,
    IDC_STATIC_WKW,
    IDC_EDIT_WKW,
    IDC_STATIC_WKH,
    IDC_EDIT_WKH,
    IDC_STATIC_GRIDPLEX,
    IDC_EDIT_GRIDPLEX,
    IDC_STATIC_NUDGE,
    IDC_EDIT_NUDGE,
    IDC_STATIC_BIGNUDGE,
    IDC_EDIT_BIGNUDGE,
    IDC_STATIC_ROTATE,
    IDC_EDIT_ROTATE,
    IDC_STATIC_LOGIN,
};

// Sections of the ini file. They and the key names below are the file's format: after a rename,
// values already saved would no longer be found.
const wchar_t* const kSys = L"SYSPAR";
const wchar_t* const kDraw = L"DRAWPAR";
// The language files the program ships, in the combo's order.
const wchar_t* const kLangFiles[] = {L"\\lang\\lang_chs.ini", L"\\lang\\lang_en.ini"};

// Runs from the constructor's initializer list before the base class is given IDD. The once flag
// keeps a second dialog from registering the template again.
void RegisterTemplate()
{
    using kvt::CtrlKind;
    static std::once_flag once;
    std::call_once(once, [] {
        const int L = 25, E = 200, R = 290, RE = 440;  // label and field columns
        // Texts stay empty because the template is built once, while InitTexts sets them each time
        // a dialog opens. The auto-save edit takes digits only; the other edits have no ES_NUMBER
        // since they need a decimal point and some a minus sign.
        kvt::RegisterDialogTemplate(CDlgSetting::IDD,
                                    {L"",
                                     560,
                                     520,
                                     {{CtrlKind::GroupBox, IDC_STATIC_SYS, 10, 10, 540, 190, L""},
                                      {CtrlKind::Static, IDC_STATIC_AUTOSAVE, L, 40, 170, 22, L""},
                                      {CtrlKind::Edit, IDC_EDIT_AUTOSAVE, E, 38, 80, 24, L"", ES_NUMBER},
                                      {CtrlKind::Static, IDC_STATIC_LOGLEVEL, L, 72, 170, 22, L""},
                                      {CtrlKind::ComboBox, IDC_COMBO_LOGLEVEL, E, 70, 200, 24, L"", CBS_DROPDOWNLIST},
                                      {CtrlKind::Static, IDC_STATIC_LOGDAYS, L, 104, 170, 22, L""},
                                      {CtrlKind::ComboBox, IDC_COMBO_LOGDAYS, E, 102, 200, 24, L"", CBS_DROPDOWNLIST},
                                      {CtrlKind::Static, IDC_STATIC_LANGUAGE, L, 136, 170, 22, L""},
                                      {CtrlKind::ComboBox, IDC_COMBO_LANGUAGE, E, 134, 200, 24, L"", CBS_DROPDOWNLIST},
                                      {CtrlKind::Static, IDC_STATIC_LOOK, L, 168, 170, 22, L""},
                                      {CtrlKind::ComboBox, IDC_COMBO_LOOK, E, 166, 200, 24, L"", CBS_DROPDOWNLIST},
                                      {CtrlKind::GroupBox, IDC_STATIC_DRAW, 10, 210, 540, 228, L""},
                                      {CtrlKind::CheckBox, IDC_CHECK_RULER, L, 238, 160, 22, L"", BS_AUTOCHECKBOX},
                                      {CtrlKind::CheckBox, IDC_CHECK_GRID, 190, 238, 160, 22, L"", BS_AUTOCHECKBOX},
                                      {CtrlKind::CheckBox, IDC_CHECK_GUIDE, 360, 238, 180, 22, L"", BS_AUTOCHECKBOX},
                                      {CtrlKind::CheckBox, IDC_CHECK_WORKAREA, L, 266, 250, 22, L"", BS_AUTOCHECKBOX},
                                      {CtrlKind::CheckBox, IDC_CHECK_TEXTHEIGHT, R, 266, 250, 22, L"", BS_AUTOCHECKBOX},
                                      {CtrlKind::Static, IDC_STATIC_WKX, L, 302, 170, 22, L""},
                                      {CtrlKind::Edit, IDC_EDIT_WKX, E, 300, 80, 24, L""},
                                      {CtrlKind::Static, IDC_STATIC_WKY, R, 302, 145, 22, L""},
                                      {CtrlKind::Edit, IDC_EDIT_WKY, RE, 300, 90, 24, L""},
                                      {CtrlKind::Static, IDC_STATIC_WKW, L, 334, 170, 22, L""},
                                      {CtrlKind::Edit, IDC_EDIT_WKW, E, 332, 80, 24, L""},
                                      {CtrlKind::Static, IDC_STATIC_WKH, R, 334, 145, 22, L""},
                                      {CtrlKind::Edit, IDC_EDIT_WKH, RE, 332, 90, 24, L""},
                                      {CtrlKind::Static, IDC_STATIC_GRIDPLEX, L, 366, 170, 22, L""},
                                      {CtrlKind::Edit, IDC_EDIT_GRIDPLEX, E, 364, 80, 24, L""},
                                      {CtrlKind::Static, IDC_STATIC_ROTATE, R, 366, 145, 22, L""},
                                      {CtrlKind::Edit, IDC_EDIT_ROTATE, RE, 364, 90, 24, L""},
                                      {CtrlKind::Static, IDC_STATIC_NUDGE, L, 398, 170, 22, L""},
                                      {CtrlKind::Edit, IDC_EDIT_NUDGE, E, 396, 80, 24, L""},
                                      {CtrlKind::Static, IDC_STATIC_BIGNUDGE, R, 398, 145, 22, L""},
                                      {CtrlKind::Edit, IDC_EDIT_BIGNUDGE, RE, 396, 90, 24, L""},
                                      {CtrlKind::Static, IDC_STATIC_LOGIN, 10, 457, 260, 22, L""},
                                      {CtrlKind::Button, IDOK, 360, 452, 90, 30, L"", BS_DEFPUSHBUTTON},
                                      {CtrlKind::Button, IDCANCEL, 460, 452, 90, 30, L""}}});
    });
}

// Looks the key up at each call, so a text is in the language loaded at that moment.
CString LangText(const wchar_t* pKey)
{
    return CLang::Instance()->GetString(pKey);
}

}  // namespace

// Keeps the two pointers and uses them later without a null check, so both structs must exist for
// as long as the dialog does.
CDlgSetting::CDlgSetting(tagSysPar* pSysPar, tagDrawPar* pDrawPar, const CString& strCfgPath, CWnd* pParent)
    : CDialogEx((RegisterTemplate(), IDD), pParent), m_pSysPar(pSysPar), m_pDrawPar(pDrawPar), m_strCfgPath(strCfgPath)
{
    CIniFile& ini = CBaseMarkMgr::InstanceOfIni(m_strCfgPath);
    // InitCombos reads these three keys again when the dialog opens and brings the numbers into
    // range. The defaults stand in both places and must be kept equal.
    m_nLogLevel = ini.GetInt(kSys, L"ILOGLEVEL", 2);
    m_nLogDays = ini.GetInt(kSys, L"ILOGLEAVEDAY", 4);
    m_strLangFile = ini.GetString(kSys, L"LANGFILEPATH", kLangFiles[0]);
}

// Must be called before the dialog opens, because InitTexts builds the login line once from this
// name. An empty name leaves the line blank.
void CDlgSetting::SetCurrentLoginName(const CString& strName)
{
    m_strLoginName = strName;
}

// Runs in both directions: UpdateData(FALSE) fills the controls and UpdateData(TRUE) reads them.
// Each range check directly follows the exchange of its own edit, since a failed check puts the
// focus on the control exchanged last.
void CDlgSetting::DoDataExchange(CDataExchange* pDX)
{
    CDialogEx::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_COMBO_LOGLEVEL, m_comboLogLevel);
    DDX_Control(pDX, IDC_COMBO_LOGDAYS, m_comboLogDays);
    DDX_Control(pDX, IDC_COMBO_LANGUAGE, m_comboLanguage);
    DDX_Control(pDX, IDC_COMBO_LOOK, m_comboLook);
    DDX_Text(pDX, IDC_EDIT_AUTOSAVE, m_nAutoSaveMinutes);
    // Zero is allowed because it stands for auto-save switched off; OnInitDialog and OnOK
    // translate it.
    DDV_MinMaxInt(pDX, m_nAutoSaveMinutes, 0, kMaxAutoSaveMinutes);
    // The combos exchange the item's index, not its text, so the order in which InitCombos adds
    // the items decides what is stored.
    DDX_CBIndex(pDX, IDC_COMBO_LOGLEVEL, m_nLogLevel);
    DDX_CBIndex(pDX, IDC_COMBO_LOGDAYS, m_nLogDays);
    DDX_CBIndex(pDX, IDC_COMBO_LANGUAGE, m_nLanguage);
    DDX_CBIndex(pDX, IDC_COMBO_LOOK, m_nLook);
    DDX_Check(pDX, IDC_CHECK_RULER, m_bShowRuler);
    DDX_Check(pDX, IDC_CHECK_GRID, m_bShowGrid);
    DDX_Check(pDX, IDC_CHECK_GUIDE, m_bShowGuideLine);
    DDX_Check(pDX, IDC_CHECK_WORKAREA, m_bShowWorkArea);
    DDX_Check(pDX, IDC_CHECK_TEXTHEIGHT, m_bStandardTextHeight);
    DDX_Text(pDX, IDC_EDIT_WKX, m_fWkX);
    // The position may be negative, while width and height below must be at least 1, so the work
    // area cannot be empty.
    DDV_MinMaxFloat(pDX, m_fWkX, -kMaxWorkArea, kMaxWorkArea);
    DDX_Text(pDX, IDC_EDIT_WKY, m_fWkY);
    DDV_MinMaxFloat(pDX, m_fWkY, -kMaxWorkArea, kMaxWorkArea);
    DDX_Text(pDX, IDC_EDIT_WKW, m_fWkWidth);
    DDV_MinMaxFloat(pDX, m_fWkWidth, 1.0f, kMaxWorkArea);
    DDX_Text(pDX, IDC_EDIT_WKH, m_fWkHeight);
    DDV_MinMaxFloat(pDX, m_fWkHeight, 1.0f, kMaxWorkArea);
    DDX_Text(pDX, IDC_EDIT_GRIDPLEX, m_fGridPlex);
    DDV_MinMaxFloat(pDX, m_fGridPlex, 0.1f, 1000.0f);
    DDX_Text(pDX, IDC_EDIT_ROTATE, m_fRotate);
    DDV_MinMaxFloat(pDX, m_fRotate, -360.0f, 360.0f);
    DDX_Text(pDX, IDC_EDIT_NUDGE, m_fNudge);
    DDV_MinMaxFloat(pDX, m_fNudge, 0.001f, 1000.0f);
    DDX_Text(pDX, IDC_EDIT_BIGNUDGE, m_fBigNudge);
    DDV_MinMaxFloat(pDX, m_fBigNudge, 1.0f, 1000.0f);
}

// The base call comes first: it binds the combos, which InitCombos needs in order to add items.
// That first exchange shows unset values, so the members are loaded afterwards and sent to the
// controls by a second one.
BOOL CDlgSetting::OnInitDialog()
{
    CDialogEx::OnInitDialog();
    InitTexts();
    const tagSysPar& s = *m_pSysPar;
    const tagDrawPar& d = *m_pDrawPar;
    // With auto-save off the edit shows 0, even if the struct still remembers an interval of, say,
    // 10 minutes.
    m_nAutoSaveMinutes = s.bAutoSave ? s.nAutoSaveMinutes : 0;
    m_bShowRuler = d.bShowRuler ? 1 : 0;
    m_bShowGrid = d.bShowGrid ? 1 : 0;
    m_bShowGuideLine = d.bShowGuideLine ? 1 : 0;
    m_bShowWorkArea = d.nShowWk ? 1 : 0;
    m_bStandardTextHeight = d.bStardardTextHeight ? 1 : 0;
    m_fWkX = d.fWkX;
    m_fWkY = d.fWkY;
    m_fWkWidth = d.fWkWidth;
    m_fWkHeight = d.fWkHeight;
    m_fGridPlex = d.fGridPlex;
    m_fRotate = d.fRotate;
    m_fNudge = d.fNudgeDistance;
    m_fBigNudge = d.fBigNudgeScale;
    // Items must exist before UpdateData(FALSE), as an index cannot be selected in an empty combo.
    InitCombos();
    UpdateData(FALSE);
    return TRUE;
}

// Sets the title and the labels from a table of control ids and language keys. A control added to
// the template needs a row here, or it stays without text.
void CDlgSetting::InitTexts()
{
    SetWindowText(LangText(L"DLG_SYS_PARA_TITLE"));
    static const struct {
        int id;
        const wchar_t* key;
    } texts[] = {{IDC_STATIC_SYS, L"IDS_SET_GROUP_SYSTEM"},
                 {IDC_STATIC_AUTOSAVE, L"IDS_SET_AUTOSAVE"},
                 {IDC_STATIC_LOGLEVEL, L"IDS_SET_LOGLEVEL"},
                 {IDC_STATIC_LOGDAYS, L"IDS_SET_LOGDAYS"},
                 {IDC_STATIC_LANGUAGE, L"IDS_SET_LANGUAGE"},
                 {IDC_STATIC_LOOK, L"IDS_SET_LOOK"},
                 {IDC_STATIC_DRAW, L"IDS_SET_GROUP_DRAW"},
                 {IDC_CHECK_RULER, L"MENU_VIEW_RULER"},
                 {IDC_CHECK_GRID, L"MENU_VIEW_GRID"},
                 {IDC_CHECK_GUIDE, L"MENU_VIEW_GUILD"},
                 {IDC_CHECK_WORKAREA, L"IDS_SET_SHOW_WORKAREA"},
                 {IDC_CHECK_TEXTHEIGHT, L"IDS_SET_TEXT_HEIGHT"},
                 {IDC_STATIC_WKX, L"IDS_SET_WORK_X"},
                 {IDC_STATIC_WKY, L"IDS_SET_WORK_Y"},
                 {IDC_STATIC_WKW, L"IDS_SET_WORK_WIDTH"},
                 {IDC_STATIC_WKH, L"IDS_SET_WORK_HEIGHT"},
                 {IDC_STATIC_GRIDPLEX, L"IDS_SET_GRID_SPACE"},
                 {IDC_STATIC_ROTATE, L"IDS_SET_ROTATE"},
                 {IDC_STATIC_NUDGE, L"IDS_SET_NUDGE"},
                 {IDC_STATIC_BIGNUDGE, L"IDS_SET_BIG_NUDGE"},
                 {IDOK, L"TIP_IDOK"},
                 {IDCANCEL, L"IDCANCEL"}};
    for (const auto& t : texts)
        SetDlgItemText(t.id, LangText(t.key));
    // The login text is a format that takes the name. Without a name it is not formatted at all,
    // so no half-empty sentence appears.
    CString login;
    if (!m_strLoginName.IsEmpty())
        login.Format(LangText(L"IDS_SET_LOGIN").GetString(), m_strLoginName.GetString());
    SetDlgItemText(IDC_STATIC_LOGIN, login);
}

// Fills the combos and works out the index each one starts with. The template gives them no
// sorting style, so items keep the order of the lists and the index can serve as the stored value.
void CDlgSetting::InitCombos()
{
    const tagSysPar& s = *m_pSysPar;
    CIniFile& ini = CBaseMarkMgr::InstanceOfIni(m_strCfgPath);
    struct {
        CComboBox* combo;
        std::initializer_list<const wchar_t*> keys;
    } lists[] = {
        // The item's index is the run log's level: 0 writes no line at all,
        // 1 failures, 2 progress too, 3 every detail.
        {&m_comboLogLevel, {L"IDS_SET_LOG_OFF", L"IDS_SET_LOG_ERROR", L"IDS_SET_LOG_INFO", L"IDS_SET_LOG_DETAIL"}},
        {&m_comboLogDays,
         {L"IDS_SET_LOG_1DAY", L"IDS_SET_LOG_7DAYS", L"IDS_SET_LOG_15DAYS", L"IDS_SET_LOG_30DAYS", L"IDS_SET_LOG_ALL"}},
        {&m_comboLanguage, {L"IDS_SET_LANG_CHS", L"IDS_SET_LANG_EN"}},
        {&m_comboLook,
         {L"IDS_SET_LOOK_0", L"IDS_SET_LOOK_1", L"IDS_SET_LOOK_2", L"IDS_SET_LOOK_3", L"IDS_SET_LOOK_4",
          L"IDS_SET_LOOK_5", L"IDS_SET_LOOK_6", L"IDS_SET_LOOK_7", L"IDS_SET_LOOK_8", L"IDS_SET_LOOK_9"}},
    };
    for (const auto& list : lists) {
        // Clearing first keeps a repeated call from doubling the items, including a language file
        // appended further down.
        list.combo->ResetContent();
        for (const wchar_t* key : list.keys)
            list.combo->AddString(LangText(key));
    }
    // A language file of the user's own stays selectable as it is.
    m_nLanguage = -1;
    m_strLangFile = ini.GetString(kSys, L"LANGFILEPATH", kLangFiles[0]);
    CString lang = m_strLangFile;
    // Slashes and letter case are evened out for the comparison only: "/lang/LANG_EN.ini" matches
    // the second file and gives index 1. m_strLangFile keeps the spelling from the ini file.
    lang.Replace(L'/', L'\\');
    for (int i = 0; i < int(std::size(kLangFiles)); ++i)
        if (lang.CompareNoCase(kLangFiles[i]) == 0)
            m_nLanguage = i;
    // The appended path gets index 2, just past the two shipped files. OnOK recognizes it by that
    // and writes the path back unchanged.
    if (m_nLanguage < 0)
        m_nLanguage = m_comboLanguage.AddString(m_strLangFile);
    const int level = ini.GetInt(kSys, L"ILOGLEVEL", 2);
    const int days = ini.GetInt(kSys, L"ILOGLEAVEDAY", 4);
    // The level is drawn to the nearer end: -3 becomes 0 and a number above kMaxLogLevel becomes
    // kMaxLogLevel.
    m_nLogLevel = level < 0 ? 0 : level > kMaxLogLevel ? kMaxLogLevel : level;
    // This is the item's index and not a number of days: 1 selects the 7-day item. A value outside
    // 0 to 4 selects the last item, which keeps everything.
    m_nLogDays = days >= 0 && days <= 4 ? days : 4;
    // An unknown look falls back to the last one, whichever side of the range it was on.
    m_nLook = s.nAppLook >= 0 && s.nAppLook < kLookCount ? s.nAppLook : kLookCount - 1;
}

// Nothing is copied until UpdateData has accepted all the fields, so a refused value leaves both
// structs untouched.
void CDlgSetting::OnOK()
{
    if (!UpdateData(TRUE))
        return;  // the range message was shown; the dialog stays open
    tagSysPar& s = *m_pSysPar;
    tagDrawPar& d = *m_pDrawPar;
    // Entering 0 clears the flag but leaves the old interval in the struct: after 10 minutes and
    // then 0, the file holds AutoSave 0 and AutoSaveMinutes 10.
    s.bAutoSave = m_nAutoSaveMinutes > 0 ? 1 : 0;
    if (m_nAutoSaveMinutes > 0)
        s.nAutoSaveMinutes = m_nAutoSaveMinutes;
    // Index 0 or 1 selects a shipped file. With the user's own file, or with no selection, the
    // index lies outside the table and m_strLangFile stays as InitCombos read it.
    if (m_nLanguage >= 0 && m_nLanguage < int(std::size(kLangFiles)))
        m_strLangFile = kLangFiles[m_nLanguage];
    s.nAppLook = m_nLook;
    d.bShowRuler = m_bShowRuler ? TRUE : FALSE;
    d.bShowGrid = m_bShowGrid ? TRUE : FALSE;
    d.bShowGuideLine = m_bShowGuideLine ? TRUE : FALSE;
    d.nShowWk = m_bShowWorkArea ? 1 : 0;
    d.bStardardTextHeight = m_bStandardTextHeight ? TRUE : FALSE;
    d.fWkX = m_fWkX;
    d.fWkY = m_fWkY;
    d.fWkWidth = m_fWkWidth;
    d.fWkHeight = m_fWkHeight;
    d.fGridPlex = m_fGridPlex;
    d.fRotate = m_fRotate;
    d.fNudgeDistance = m_fNudge;
    d.fBigNudgeScale = m_fBigNudge;
    WriteConfig();
    // Closes the dialog directly, because the base OnOK would run the data exchange and its checks
    // a second time.
    EndDialog(IDOK);
}

// Expects the structs to hold the new values already. The log settings and the language come from
// the members instead, as OnOK does not copy them into a struct.
void CDlgSetting::WriteConfig()
{
    // The cached file object is the one the program saves at exit, so the
    // values go there and are saved now.
    CIniFile& ini = CBaseMarkMgr::InstanceOfIni(m_strCfgPath);
    const tagSysPar& s = *m_pSysPar;
    const tagDrawPar& d = *m_pDrawPar;
    ini.SetInt(kSys, L"AutoSave", s.bAutoSave);
    ini.SetInt(kSys, L"AutoSaveMinutes", s.nAutoSaveMinutes);
    ini.SetInt(kSys, L"ILOGLEVEL", m_nLogLevel);
    ini.SetInt(kSys, L"ILOGLEAVEDAY", m_nLogDays);
    ini.SetString(kSys, L"LANGFILEPATH", m_strLangFile);
    ini.SetInt(kSys, L"AppLook", s.nAppLook);
    ini.SetInt(kDraw, L"ShowRuler", d.bShowRuler ? 1 : 0);
    ini.SetInt(kDraw, L"ShowGrid", d.bShowGrid ? 1 : 0);
    ini.SetInt(kDraw, L"ShowGuideLine", d.bShowGuideLine ? 1 : 0);
    ini.SetInt(kDraw, L"ShowWk", d.nShowWk);
    ini.SetInt(kDraw, L"StardardTextHeight", d.bStardardTextHeight ? 1 : 0);
    ini.SetFloat(kDraw, L"WkX", d.fWkX);
    ini.SetFloat(kDraw, L"WkY", d.fWkY);
    ini.SetFloat(kDraw, L"WkWidth", d.fWkWidth);
    ini.SetFloat(kDraw, L"WkHeight", d.fWkHeight);
    ini.SetFloat(kDraw, L"GridPlex", d.fGridPlex);
    ini.SetFloat(kDraw, L"Rotate", d.fRotate);
    ini.SetFloat(kDraw, L"NudgeDistance", d.fNudgeDistance);
    ini.SetFloat(kDraw, L"BigNudgeScale", d.fBigNudgeScale);
    // A failed save is reported, yet the dialog still closes with IDOK: the new values remain in
    // the structs and in the cached file object.
    if (!ini.Save())
        AfxMessageBox(LangText(L"IDS_SET_SAVE_FAILED"), MB_OK | MB_ICONWARNING);
}
