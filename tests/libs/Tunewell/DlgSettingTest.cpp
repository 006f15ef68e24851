// The system-parameters dialog on a real temporary program folder: OK checks
// the ranges, writes the parameters and saves them; Cancel leaves the
// parameters and the file as they were, byte for byte.
#include "DlgSetting.h"

#include <gtest/gtest.h>

#include "BaseMarkMgr.h"
#include "Button.h"
#include "ComboBox.h"
#include "CoreTestFolder.h"
#include "IniFile.h"
#include "MsgBox.h"
#include "TestProgramFolder.h"
#include "WinApp.h"

namespace {

// Cancelled and refused runs compare the file with this text byte for byte, line ends included. It
// has no ILOGLEAVEDAY or LANGFILEPATH, yet the OK test expects selections 4 and 0 for them.
constexpr const char* kConfig =
    "[FileBegin]\r\n[SYSPAR]\r\nAutoSave=1\r\nAutoSaveMinutes=10\r\nILOGLEVEL=2\r\n[DRAWPAR]\r\nShowGrid=0\r\n"
    "[FileEnd]\r\n";

// Control ids of the dialog (its template).
enum {
    // The field with the auto-save minutes, not a switch: 0 typed here turns auto-save off.
    kAutoSave = 2303,
    kLogLevel = 2305,
    kLogDays = 2307,
    kLanguage = 2309,
    kLook = 2311,
    kGrid = 2314,
    kTextHeight = 2317,
    kWorkWidth = 2323,
    kGridSpace = 2327,
};

// Gives each test its own program folder with kConfig in it. The dialog gets pointers to m_sys and
// m_draw, so a test reads the outcome of a run straight from these members.
class DlgSettingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kvt::EnsureApplication();
        m_folder = std::make_unique<kvttest::TestProgramFolder>();
        m_dir = m_folder->Dir().string();
        coretest::WriteBytes(Cfg(), kConfig);
        // Answers each message box with OK at once, so no run waits for a user, and keeps its text
        // for the tests to count.
        kvt::SetMessageBoxHandler([this](const kvt::MessageBoxRequest& r) {
            m_boxes.push_back(r.text);
            return int(IDOK);
        });
        // Must come after the file is written: m_sys then starts with auto-save on and 10 minutes,
        // as in kConfig. m_draw is not loaded and keeps its defaults.
        CIniFile& ini = CBaseMarkMgr::InstanceOfIni(L"config/KvtCAD.cfg");
        m_sys.bAutoSave = ini.GetInt(L"SYSPAR", L"AutoSave", 0);
        m_sys.nAutoSaveMinutes = ini.GetInt(L"SYSPAR", L"AutoSaveMinutes", 10);
    }
    void TearDown() override
    {
        kvt::SetModalDialogHook(nullptr);
        // The handler holds this fixture's pointer, and the fixture is destroyed after its test,
        // so it must not stay installed.
        kvt::SetMessageBoxHandler({});
        m_folder.reset();
    }
    std::string Cfg() const { return m_dir + "/config/KvtCAD.cfg"; }
    // Opens a new dialog, lets steps act on it while it is modal, and returns the id it ended
    // with. The hook has to be set before DoModal, which returns only when the dialog is over.
    int Run(const std::function<void(CDialog*)>& steps)
    {
        CDlgSetting dlg(&m_sys, &m_draw, L"config\\KvtCAD.cfg");
        dlg.SetCurrentLoginName(L"anna");
        kvt::SetModalDialogHook(steps);
        return int(dlg.DoModal());
    }

    std::unique_ptr<kvttest::TestProgramFolder> m_folder;
    std::string m_dir;
    tagSysPar m_sys;
    tagDrawPar m_draw;
    std::vector<std::wstring> m_boxes;
};

// The cast checks nothing, so id must belong to a combo box of the dialog.
CComboBox* Combo(CDialog* d, int id)
{
    return static_cast<CComboBox*>(d->GetDlgItem(id));
}
CButton* Button(CDialog* d, int id)
{
    return static_cast<CButton*>(d->GetDlgItem(id));
}

}  // namespace

TEST_F(DlgSettingTest, CancelLeavesParametersAndFileAsTheyWere)
{
    // A copy is needed because the dialog works with a pointer to m_sys itself.
    const tagSysPar before = m_sys;
    EXPECT_EQ(IDCANCEL, Run([](CDialog* d) {
                  d->SetDlgItemText(kAutoSave, L"0");
                  Combo(d, kLook)->SetCurSel(3);
                  Button(d, kGrid)->Click();
                  Button(d, IDCANCEL)->Click();
              }));
    EXPECT_EQ(before.bAutoSave, m_sys.bAutoSave);
    EXPECT_EQ(before.nAppLook, m_sys.nAppLook);
    EXPECT_FALSE(m_draw.bShowGrid);
    EXPECT_EQ(kConfig, coretest::ReadBytes(Cfg()));
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(DlgSettingTest, OkWritesTheParametersAndSavesThem)
{
    EXPECT_EQ(IDOK, Run([](CDialog* d) {
                  CString shown;
                  // The opening state is read before any edit: 10 minutes and log level 2 come
                  // from kConfig, and the level is also its index in the list.
                  d->GetDlgItemText(kAutoSave, shown);
                  EXPECT_EQ(CString(L"10"), shown);
                  EXPECT_EQ(2, Combo(d, kLogLevel)->GetCurSel());
                  EXPECT_EQ(4, Combo(d, kLogDays)->GetCurSel());
                  EXPECT_EQ(0, Combo(d, kLanguage)->GetCurSel());
                  d->SetDlgItemText(kAutoSave, L"3");
                  Combo(d, kLogLevel)->SetCurSel(3);
                  Combo(d, kLogDays)->SetCurSel(1);
                  Combo(d, kLanguage)->SetCurSel(1);
                  Combo(d, kLook)->SetCurSel(7);
                  Button(d, kGrid)->Click();
                  Button(d, kTextHeight)->Click();
                  d->SetDlgItemText(kWorkWidth, L"160");
                  Button(d, IDOK)->Click();
              }));
    EXPECT_TRUE(m_boxes.empty());
    // One field sets two values: 3 gives bAutoSave 1 and 3 minutes.
    EXPECT_EQ(1, m_sys.bAutoSave);
    EXPECT_EQ(3, m_sys.nAutoSaveMinutes);
    EXPECT_EQ(7, m_sys.nAppLook);
    EXPECT_TRUE(m_draw.bShowGrid);
    EXPECT_TRUE(m_draw.bStardardTextHeight);
    EXPECT_FLOAT_EQ(160.0f, m_draw.fWkWidth);

    // On disk, read back as the program reads it at its next start.
    CIniFile disk(L"config/KvtCAD.cfg");
    // The fallbacks passed here differ from the expected values, so a key that was never written
    // fails the check. Log level, log days and look are stored as list indexes (3, 1, 7), the
    // language as a path.
    EXPECT_EQ(3, disk.GetInt(L"SYSPAR", L"AutoSaveMinutes", 0));
    EXPECT_EQ(3, disk.GetInt(L"SYSPAR", L"ILOGLEVEL", 0));
    EXPECT_EQ(1, disk.GetInt(L"SYSPAR", L"ILOGLEAVEDAY", 0));
    EXPECT_EQ(CString(L"\\lang\\lang_en.ini"), disk.GetString(L"SYSPAR", L"LANGFILEPATH", L""));
    EXPECT_EQ(7, disk.GetInt(L"SYSPAR", L"AppLook", 0));
    EXPECT_EQ(1, disk.GetInt(L"DRAWPAR", L"ShowGrid", 0));
    EXPECT_FLOAT_EQ(160.0f, disk.GetFloat(L"DRAWPAR", L"WkWidth", 0));
}

// Each value outside its range is refused with the range message; the
// dialog stays open and nothing is written.
TEST_F(DlgSettingTest, OutOfRangeValuesKeepTheDialogOpenAndWriteNothing)
{
    // 0 is refused as a work width though it is valid for auto-save, and abc stands for text that
    // is no number.
    const struct {
        int id;
        const wchar_t* text;
    } cases[] = {{kAutoSave, L"1441"}, {kAutoSave, L"-1"}, {kWorkWidth, L"0"}, {kGridSpace, L"abc"}};
    for (const auto& c : cases) {
        m_boxes.clear();
        bool open = false;
        // The steps press only OK, so a result of IDCANCEL means OK did not end the dialog.
        // Visibility is noted inside the steps, before DoModal returns.
        EXPECT_EQ(IDCANCEL, Run([&](CDialog* d) {
                      d->SetDlgItemText(c.id, c.text);
                      Button(d, IDOK)->Click();
                      open = d->IsWindowVisible() != FALSE;
                  }));
        EXPECT_TRUE(open) << kvt::WideToUtf8Str(c.text);
        EXPECT_EQ(1u, m_boxes.size()) << kvt::WideToUtf8Str(c.text);
        EXPECT_EQ(kConfig, coretest::ReadBytes(Cfg()));
        EXPECT_EQ(10, m_sys.nAutoSaveMinutes);
    }
}

// Auto-save 0 switches it off; a language file of the user's own stays
// listed and chosen.
TEST_F(DlgSettingTest, ZeroMinutesSwitchAutoSaveOffAndAnOwnLanguageFileStays)
{
    // Set before the dialog opens, so that its language list gains this file as a third entry, at
    // index 2.
    CBaseMarkMgr::InstanceOfIni(L"config/KvtCAD.cfg").SetString(L"SYSPAR", L"LANGFILEPATH", L"/lang/lang_de.ini");
    EXPECT_EQ(IDOK, Run([](CDialog* d) {
                  EXPECT_EQ(3, Combo(d, kLanguage)->GetCount());
                  EXPECT_EQ(2, Combo(d, kLanguage)->GetCurSel());
                  d->SetDlgItemText(kAutoSave, L"0");
                  Button(d, IDOK)->Click();
              }));
    EXPECT_EQ(0, m_sys.bAutoSave);
    CIniFile disk(L"config/KvtCAD.cfg");
    EXPECT_EQ(0, disk.GetInt(L"SYSPAR", L"AutoSave", 1));
    // The path keeps its forward slashes, unlike the backslashes written when English is picked
    // from the list.
    EXPECT_EQ(CString(L"/lang/lang_de.ini"), disk.GetString(L"SYSPAR", L"LANGFILEPATH", L""));
}
