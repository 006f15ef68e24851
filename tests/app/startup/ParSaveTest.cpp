/*
 * Checks that settings written to a program folder's configuration files come back with the same
 * meaning, and that bad stored values are replaced on loading. The save functions put parameter
 * structs into a CIniFile, Save writes it to disk, and CParaMgr::Load turns the text into fields
 * again. File names are relative to the program folder, so a TempProgramFolder has to exist before
 * a CIniFile is opened. Tests that call InitOrvParaDLL go through the shared CParaMgr::Instance()
 * and must write the configuration first; the others load a manager of their own.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "ParSave.h"
#include "ParaMgr.h"
#include "TempProgramFolder.h"

namespace {

TEST(ParSaveTest, DrawParametersWriteTheirFortyKeys)
{
    TempProgramFolder folder;
    folder.WriteConfig("[SYSPAR]\r\nLANGTYPE=0\r\n");
    tagDrawPar par;
    // A flag holding any non-zero value is stored as 1, so 5 must not reach the file.
    par.bShowRuler = 5;
    par.rgbBackground = 16777215;
    par.fGridPlex = 2.5f;
    par.dSmoothRatio = 0.25;
    {
        CIniFile ini(L"config/KvtCAD.cfg");
        SaveDrawPar(ini, par);
        EXPECT_EQ(CString(L"1"), ini.GetString(L"DRAWPAR", L"ShowRuler", L""));
        EXPECT_EQ(CString(L"16777215"), ini.GetString(L"DRAWPAR", L"RGBBACKGROUND", L""));
        EXPECT_EQ(CString(L"2.500000e+00"), ini.GetString(L"DRAWPAR", L"GridPlex", L""));
        EXPECT_TRUE(ini.Save());
    }
    const std::string cfg = folder.ReadConfig();
    const size_t start = cfg.find("[DRAWPAR]");
    ASSERT_NE(std::string::npos, start);
    // When no section follows, find gives npos; the length is then longer than what is left, and
    // substr stops at the end of the text.
    const size_t end = cfg.find('[', start + 1);
    const std::string section = cfg.substr(start, end - start);
    EXPECT_EQ(40, std::count(section.begin(), section.end(), '='));

    // The parameter manager reads back what was written.
    CIniFile ini(L"config/KvtCAD.cfg");
    CParaMgr mgr;
    mgr.Load(ini);
    EXPECT_TRUE(mgr.m_DrawPar.bShowRuler);
    EXPECT_EQ(16777215u, mgr.m_DrawPar.rgbBackground);
    EXPECT_FLOAT_EQ(2.5f, mgr.m_DrawPar.fGridPlex);
    EXPECT_DOUBLE_EQ(0.25, mgr.m_DrawPar.dSmoothRatio);
}

TEST(ParSaveTest, AxisKeysCarryTheAxisNumber)
{
    TempProgramFolder folder;
    QFile f(folder.DirPath() + "/config/ZdcPar.cfg");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[FileBegin]\r\n[Card A]\r\nNAME=Card A\r\n[FileEnd]\r\n");
    // Closing flushes the text to disk; the CIniFile below would otherwise find an empty file.
    f.close();
    CIniFile ini(L"config/ZdcPar.cfg");
    ASSERT_TRUE(ini.IsLoaded());
    tagAxisPar axis;
    axis.wPPR = 4000;
    // The timeout is stored as a whole number with its fraction cut off: 2.9 becomes 2, not 3.
    axis.fTimeout = 2.9f;
    axis.wEnable = 1;
    SaveAxisPar(ini, L"Card A", 1, axis);
    EXPECT_EQ(CString(L"4.000000e+03"), ini.GetString(L"Card A", L"EAX_PPR1", L""));
    EXPECT_EQ(CString(L"2"), ini.GetString(L"Card A", L"EAX_TIMEOUT1", L""));
    EXPECT_EQ(CString(L"1"), ini.GetString(L"Card A", L"EAX_ENABLE1", L""));
    // Only the axis passed in is written, so axis 0 has no key after saving axis 1.
    EXPECT_EQ(CString(L""), ini.GetString(L"Card A", L"EAX_ENABLE0", L""));
}

TEST(ParaMgrTest, ParameterSetByNameIgnoresCaseAndFallsBackToTheFirst)
{
    CParaMgr mgr;
    EXPECT_EQ(nullptr, mgr.GetZdcParByName(L"any"));
    mgr.m_vecZdcPar.resize(3);
    mgr.m_vecZdcPar[0].strName = L"First";
    mgr.m_vecZdcPar[1].strName = L"Card";
    mgr.m_vecZdcPar[2].strName = L"CARD";
    // Both "Card" and "CARD" match; the earlier entry wins.
    EXPECT_EQ(&mgr.m_vecZdcPar[1], mgr.GetZdcParByName(L"card"));
    EXPECT_EQ(&mgr.m_vecZdcPar[0], mgr.GetZdcParByName(L"none"));
}

TEST(ParaMgrTest, SystemParametersComeFromTheConfiguration)
{
    TempProgramFolder folder;
    // UsbDevSel holds name:value pairs separated by bars. The piece without a colon and the empty
    // one after the last bar add no entry, which leaves two.
    folder.WriteConfig(
        "[SYSPAR]\r\nCompanyName=Maker Ltd\r\nDevSetupDone=1\r\nUsbDevSel=U1:1|U2:0|bad|\r\nAppLook=3\r\n");
    InitOrvParaDLL();
    const tagSysPar& s = CParaMgr::Instance()->m_SysPar;
    EXPECT_EQ(CString(L"Maker Ltd"), s.strCompany);
    EXPECT_EQ(1, s.bDeviceSetupDone);
    EXPECT_EQ(3, s.nAppLook);
    EXPECT_EQ((std::map<std::wstring, int>{{L"U1", 1}, {L"U2", 0}}), s.mapUsbDevSel);
}

// An auto-save period the settings dialog cannot set: no minutes turn
// auto-save off (0 would spin the frame's timer), past a day is a day (the
// timer's milliseconds would overflow).
TEST(ParaMgrTest, AutoSavePeriodOutOfRangeIsOffOrADay)
{
    // AutoSave=1 is stored in every case, so an "off" result comes from the minutes alone, and the
    // period then reads 10. 71583 minutes are 4,294,980,000 ms, just past the 4,294,967,295 that
    // 32 bits hold.
    const struct {
        const char* stored;
        int on;
        int minutes;
    } cases[] = {{"1", 1, 1},     {"1440", 1, 1440}, {"0", 0, 10},       {"-5", 0, 10},
                 {"junk", 0, 10}, {"1441", 1, 1440}, {"71583", 1, 1440}, {"2147483647", 1, 1440}};
    TempProgramFolder folder;
    for (const auto& c : cases) {
        folder.WriteConfig(std::string("[SYSPAR]\r\nAutoSave=1\r\nAutoSaveMinutes=") + c.stored + "\r\n");
        CIniFile ini(L"config/KvtCAD.cfg");
        CParaMgr mgr;
        mgr.Load(ini);
        EXPECT_EQ(c.on, mgr.m_SysPar.bAutoSave) << c.stored;
        EXPECT_EQ(c.minutes, mgr.m_SysPar.nAutoSaveMinutes) << c.stored;
    }
}

// A drawing value that is no finite number keeps its default: shapes nudged,
// turned or pasted by it would lose their place.
TEST(ParaMgrTest, DrawValuesThatAreNoNumberKeepTheirDefaults)
{
    const tagDrawPar defaults{};
    TempProgramFolder folder;
    // 1e308 is a finite double but far above the largest float, about 3.4e38, so narrowing it
    // would give infinity.
    for (const char* stored : {"nan", "-nan", "inf", "-inf", "1e308"}) {
        folder.WriteConfig(std::string("[DRAWPAR]\r\nNudgeDistance=") + stored + "\r\nRotate=" + stored +
                           "\r\nPasteDx=" + stored + "\r\nWkWidth=" + stored + "\r\nSmoothRatio=" + stored + "\r\n");
        CIniFile ini(L"config/KvtCAD.cfg");
        CParaMgr mgr;
        mgr.Load(ini);
        // Exact comparison also catches a NaN that slipped through, since NaN equals nothing.
        EXPECT_EQ(defaults.fNudgeDistance, mgr.m_DrawPar.fNudgeDistance) << stored;
        EXPECT_EQ(defaults.fRotate, mgr.m_DrawPar.fRotate) << stored;
        EXPECT_EQ(defaults.fPasteDx, mgr.m_DrawPar.fPasteDx) << stored;
        EXPECT_EQ(defaults.fWkWidth, mgr.m_DrawPar.fWkWidth) << stored;
        EXPECT_EQ(defaults.dSmoothRatio, mgr.m_DrawPar.dSmoothRatio) << stored;
    }
    // An ordinary number still gets through, which shows that the loop did not pass merely because
    // the section was ignored.
    folder.WriteConfig("[DRAWPAR]\r\nNudgeDistance=2.5\r\n");
    CIniFile ini(L"config/KvtCAD.cfg");
    CParaMgr mgr;
    mgr.Load(ini);
    EXPECT_EQ(2.5f, mgr.m_DrawPar.fNudgeDistance);
}

// The device set-up written and read again: what the device manager stores.
TEST(ParaMgrTest, DeviceSetupRoundTrips)
{
    TempProgramFolder folder;
    folder.WriteConfig("[SYSPAR]\r\nDevSetupDone=0\r\n");
    InitOrvParaDLL();
    tagSysPar& s = CParaMgr::Instance()->m_SysPar;
    s.bDeviceSetupDone = 1;
    s.mapUsbDevSel = {{L"usb-1-2", 1}};
    s.mapNetDevSel = {{L"192.0.2.10", 1}, {L"192.0.2.11", 0}};
    {
        CIniFile file(L"config/KvtCAD.cfg");
        SaveDeviceSetup(file, s, 4);
        ASSERT_TRUE(file.Save());
        EXPECT_EQ(file.GetInt(L"SYSPAR", L"DevType", 0), 4);
    }
    // Clears the shared parameters, so that what the checks below find can only have come from the
    // file.
    s = tagSysPar();
    InitOrvParaDLL();
    EXPECT_EQ(1, s.bDeviceSetupDone);
    EXPECT_EQ((std::map<std::wstring, int>{{L"usb-1-2", 1}}), s.mapUsbDevSel);
    EXPECT_EQ((std::map<std::wstring, int>{{L"192.0.2.10", 1}, {L"192.0.2.11", 0}}), s.mapNetDevSel);
}

}  // namespace
