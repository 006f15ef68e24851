// The main window with one simulated card: its start input, F2 and the door
// and stop inputs, end to end (frame, IO threads, marking dialog, manager).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <vector>

#include <QScopeGuard>
#include <QTreeWidget>
#include "AppMessages.h"
#include "BaseDoc.h"
#include "BurnwellIds.h"
#include "Button.h"
#include "CodePage.h"
#include "CommandIds.h"
#include "CommandTable.h"
#include "CoreTestFolder.h"
#include "DevBroadcast.h"
#include "DialogTemplate.h"
#include "DlgCalLsm.h"
#include "DlgIOState.h"
#include "DlgMarkMcd.h"
#include "DlgMarkMgr.h"
#include "DlgMarkMulStatus.h"
#include "DlgMoveMark.h"
#include "DlgMsgBox.h"
#include "DlgPreview.h"
#include "DlgUpdateFpga.h"
#include "EarlierDrawing.h"
#include "ExtMarkIds.h"
#include "FieldRefusalText.h"
#include "FileLineTextParts.h"
#include "Fonts.h"
#include "Foreground.h"
#include "FrameTestFolder.h"
#include "IPandHost.h"
#include "Kernel.h"
#include "Lang.h"
#include "ListBox.h"
#include "MDIChildWndEx.h"
#include "MainFrame.h"
#include "MarkAdaptor.h"
#include "MarkClock.h"
#include "MarkCtlData.h"
#include "MarkIds.h"
#include "MarkMgr.h"
#include "MarkShapeBinding.h"
#include "MsgBox.h"
#include "MultiDocTemplate.h"
#include "OnUi.h"
#include "OrvCADDoc.h"
#include "OrvCADView.h"
#include "ParaMgr.h"
#include "PolyLine.h"
#include "Rectangle.h"
#include "ScriptedLaserSource.h"
#include "SerialTextParts.h"
#include "SimCard.h"
#include "UiThread.h"
#include "View.h"
#include "WinApp.h"
#include "YingNuoLaserCtrl.h"

namespace {

class CMarkTestView : public CView {
    DECLARE_DYNCREATE(CMarkTestView)
public:
    void OnDraw(CDC*) override {}
};
IMPLEMENT_DYNCREATE(CMarkTestView, CView)

constexpr WORD kStart = 1u << 0;
constexpr WORD kDoor = 1u << 3;
constexpr WORD kStop = 1u << 4;

class MarkingFrameTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { kvt::EnsureApplication(); }

    void SetUp() override
    {
        m_folder = std::make_unique<FrameTestFolder>("kvt-marking-");
        const auto config = m_folder->Dir() / "config";
        std::ofstream(config / "MarkSim.cfg") << "[FileBegin]\r\n[MarkSim]\r\nEnable=1\r\nCount=" << m_nCards
                                              << "\r\n[Master]\r\nSIMCARD02=1\r\n[FileEnd]\r\n";
        std::ofstream(config / "ZdcPar.cfg")
            << "[FileBegin]\r\n[ZdcParList]\r\nCount=" << (m_strSecondSet.empty() ? 1 : 2)
            << "\r\nName0=Fiber\r\nName1=Fiber2\r\n[Fiber]\r\nSTART_IN=0\r\nEDGE_ONLY=1\r\n"
               "IN_FILTER_MS=0\r\nDOOR_IN=3\r\nSTOP_IN_HIGH=16\r\nSTOP_TEXT4=E-stop\r\n"
            << m_strZdcExtra << "[Fiber2]\r\n"
            << m_strSecondSet << "[FileEnd]\r\n";
        CMarkClock::SetManual();
        InstallMarkShapeBinding();
        kvt::SetMessageBoxHandler([this](const kvt::MessageBoxRequest& r) {
            m_boxes.push_back(r.text);
            return int(IDOK);
        });
        tagSysPar& sys = CParaMgr::Instance()->m_SysPar;
        sys.bDeviceService = 1;
        sys.bDeviceSetupDone = 1;
        auto* tmpl = StartFrameTest(m_app, m_frame, L"MarkingFrameTest", 111, RUNTIME_CLASS(CBaseDoc),
                                    RUNTIME_CLASS(CMDIChildWndEx), RUNTIME_CLASS(CMarkTestView));
        ASSERT_NE(nullptr, tmpl);
        m_doc = dynamic_cast<CBaseDoc*>(tmpl->OpenDocumentFile(nullptr));
        ASSERT_NE(m_doc, nullptr);
        const CString path = CString((m_folder->Dir() / "a.qdx").wstring().c_str());
        m_doc->SetPathName(path, FALSE);
        m_doc->AddShape(std::make_unique<CRectangle>(Gdiplus::RectF(0.0f, 10.0f, 20.0f, 10.0f)));
        m_doc->GetDocParam().GetPenList().resize(1);  // pen 0, enabled
        m_mgr = m_frame->GetMarkMgr();
        const std::vector<tagDevPar> devs = m_mgr->GetAllDevices();
        ASSERT_EQ(devs.size(), size_t(m_nCards)) << "the cards open with the window";
        m_id = devs[0].strDevID;
        for (const tagDevPar& d : devs)
            ASSERT_NE(m_mgr->AssocDocToDev(path, d.strDevID), 0);
        m_card = m_mgr->GetSimCard(m_id);
        m_frame->GetMarkMcdDlg()->m_bStartByIO = 1;
        ASSERT_TRUE(Pump([&] { return m_frame->GetCurDevID() == m_id; }));
    }
    void TearDown() override
    {
        kvt::SetMessageBoxHandler({});
        if (m_mgr)
            m_mgr->StopMark(L"", 1);
        EndFrameTest(m_app, m_frame);
        CMarkClock::SetRealTime(1.0);
        m_folder.reset();
    }
    // Pumps the UI and moves the mark clock until pred holds (bounded).
    bool Pump(const std::function<bool()>& pred, int ms = 5000, double clockStep = 50)
    {
        for (int waited = 0; waited < ms; waited += 5) {
            kvt::PumpMessages();
            CMarkClock::Advance(clockStep);
            if (pred())
                return true;
            Sleep(5);
        }
        return false;
    }
    int Marks() { return m_mgr->GetMarkCount(m_id); }
    // A new drawing of a document template of the test's own.
    COrvCADDoc* NewDrawing(const CRuntimeClass* viewClass)
    {
        auto* drawings =
            new CMultiDocTemplate(112, RUNTIME_CLASS(COrvCADDoc), RUNTIME_CLASS(CMDIChildWndEx), viewClass);
        m_app->AddDocTemplate(drawings);
        return dynamic_cast<COrvCADDoc*>(drawings->OpenDocumentFile(nullptr));
    }
    void SimCards(int count)
    {
        std::ofstream(m_folder->Dir() / "config" / "MarkSim.cfg")
            << "[FileBegin]\r\n[MarkSim]\r\nEnable=1\r\nCount=" << count << "\r\n[FileEnd]\r\n";
    }
    bool Told(const CString& text) { return std::count(m_boxes.begin(), m_boxes.end(), std::wstring(text)) > 0; }

    int m_nCards = 1;
    std::string m_strZdcExtra;   // more "KEY=value\r\n" lines of the parameter set
    std::string m_strSecondSet;  // the lines of a second set "Fiber2" (none when empty)
    std::unique_ptr<FrameTestFolder> m_folder;
    std::unique_ptr<CWinApp> m_app;
    std::unique_ptr<CMainFrame> m_frame;
    CBaseDoc* m_doc = nullptr;
    CMarkMgr* m_mgr = nullptr;
    CSimCard* m_card = nullptr;
    CString m_id;
    std::vector<std::wstring> m_boxes;
};

// A drawing made new while a card is present is bound to it and starts with
// the system pens, so what is drawn on it can be marked at once; with the
// setting off it stays unbound.
TEST_F(MarkingFrameTest, ANewDrawingIsBoundToTheFirstCardWithTheSystemPens)
{
    auto* drawings = new CMultiDocTemplate(112, RUNTIME_CLASS(COrvCADDoc), RUNTIME_CLASS(CMDIChildWndEx),
                                           RUNTIME_CLASS(CMarkTestView));
    m_app->AddDocTemplate(drawings);
    for (int assoc : {1, 0}) {
        CParaMgr::Instance()->m_SysPar.bAssocFirstDev = assoc;
        auto* doc = dynamic_cast<COrvCADDoc*>(drawings->OpenDocumentFile(nullptr));
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->GetDocParam().GetPenList().size(), size_t(CParaMgr::kPenCount));
        EXPECT_EQ(m_mgr->GetDevNoByDocId(doc->GetPathName()) == m_id, assoc == 1) << assoc;
        doc->AddShape(std::make_unique<CRectangle>(Gdiplus::RectF(0.0f, 10.0f, 20.0f, 10.0f)));
        std::vector<tagDevDocs> list;
        m_frame->GetValidShapeList(doc->m_nDocID, &list, false, true);
        EXPECT_EQ(list.size(), assoc == 1 ? 1u : 0u) << assoc;
        doc->OnCloseDocument();
    }
    CParaMgr::Instance()->m_SysPar.bAssocFirstDev = 1;
}

// A drawing opened through the document template is bound to the first card
// under the name it keeps (an old ".qdx" and a vector file go on as
// ".qdxx"), never under an empty path, and F2 marks it.
TEST_F(MarkingFrameTest, AnOpenedDrawingIsBoundToTheFirstCardUnderTheNameItKeeps)
{
    auto* drawings = new CMultiDocTemplate(112, RUNTIME_CLASS(COrvCADDoc), RUNTIME_CLASS(CMDIChildWndEx),
                                           RUNTIME_CLASS(CMarkTestView));
    m_app->AddDocTemplate(drawings);
    auto path = [&](const char* name) { return CString((m_folder->Dir() / name).wstring().c_str()); };
    auto* made = dynamic_cast<COrvCADDoc*>(drawings->OpenDocumentFile(nullptr));
    ASSERT_NE(made, nullptr);
    made->AddShape(std::make_unique<CRectangle>(Gdiplus::RectF(30.0f, 10.0f, 10.0f, 10.0f)));
    for (const char* name : {"part.qdxx", "old.qdx"})
        ASSERT_TRUE(made->OnSaveDocument(path(name))) << name;
    made->OnCloseDocument();
    std::ofstream(m_folder->Dir() / "logo.svg")
        << R"(<svg xmlns="http://www.w3.org/2000/svg" width="20mm" height="10mm" viewBox="0 0 20 10">)"
        << R"(<rect x="0" y="0" width="20" height="10" fill="none" stroke="black"/></svg>)";
    m_mgr->DeAllDocFromDev(m_id);  // only what is opened now is bound

    const struct {
        const char* file;
        const char* kept;
    } cases[] = {{"part.qdxx", "part.qdxx"}, {"old.qdx", "old.qdxx"}, {"logo.svg", "logo.qdxx"}};
    COrvCADDoc* doc = nullptr;
    for (const auto& c : cases) {
        if (doc)
            doc->OnCloseDocument();
        doc = dynamic_cast<COrvCADDoc*>(drawings->OpenDocumentFile(path(c.file)));
        ASSERT_NE(doc, nullptr) << c.file;
        EXPECT_EQ(doc->GetPathName(), path(c.kept)) << c.file;
        EXPECT_EQ(m_mgr->GetDevNoByDocId(doc->GetPathName()), m_id) << c.file;
    }
    EXPECT_TRUE(m_mgr->GetDevNoByDocId(L"").IsEmpty());
    m_frame->SendMessage(WM_GLOBAL_SHORTCUT, 2, 0);
    EXPECT_TRUE(Pump([&] { return Marks() == 1; }));
    EXPECT_TRUE(m_boxes.empty()) << "nothing to mark?";
}

// A mark that must not run is refused on every trigger with a message saying
// why; the card marks and counts nothing, and no text steps. Why: a variable
// text has no line left in its text file, or its file cannot be read (the
// message names the card, the text, the drawing and the file), or the
// drawing leaves the card's field (the message names the card, the field and
// the drawing's extent), or it holds a point with no finite position (a
// polygon of radius 1e39; the message names it and says so, not an extent
// of the other shapes, which lie inside).
TEST_F(MarkingFrameTest, AMarkThatMustNotRunIsRefusedOnEveryTrigger)
{
    CDlgMarkMcd* dlg = m_frame->GetMarkMcdDlg();
    const struct {
        const char* name;
        int multiCard;
        std::function<void()> trigger;
    } triggers[] = {
        {"menu", 0, [&] { m_frame->SendMessage(WM_COMMAND, ID_LASER_MARK, 0); }},
        {"F2", 0, [&] { m_frame->SendMessage(WM_GLOBAL_SHORTCUT, 2, 0); }},
        {"pane", 0, [&] { static_cast<CButton*>(dlg->GetDlgItem(IDC_MCD_MARK))->Click(); }},
        {"start input", 0, [&] { m_card->SetInPorts(kStart); }},
        {"F2, multi-card", 1, [&] { m_frame->SendMessage(WM_GLOBAL_SHORTCUT, 2, 0); }},
        {"start input, multi-card", 1, [&] { m_card->SetInPorts(kStart); }},
    };
    const CString lots((m_folder->Dir() / "lots.txt").wstring().c_str());
    CBaseShape* wide = nullptr;
    const CString missing((m_folder->Dir() / "none.txt").wstring().c_str());
    std::ofstream(m_folder->Dir() / "lots.txt") << "A1\n";  // line 2 is past the end
    CFonts* text = nullptr;
    auto lineOf = [&](const CString& path, const wchar_t* pos) {
        text->SetFonts(L"", 0, L"DejaVu Sans", FONTS_PAR(), CODEBAR_PAR(),
                       kvttest::FileLineTextParts(L"LOT-", path, pos));
    };
    // The card, the text, the drawing and the file.
    auto toldText = [&](const CString& path) {
        return std::any_of(m_boxes.begin(), m_boxes.end(), [&](const std::wstring& box) {
            return box.find(m_id.GetString()) != std::wstring::npos && box.find(L"\"LOT\"") != std::wstring::npos &&
                   box.find(L"\"a.qdx\"") != std::wstring::npos && box.find(path.GetString()) != std::wstring::npos;
        });
    };
    const struct {
        const char* name;
        std::function<void()> make;  // on the drawing as the reason before left it
        std::function<bool()> told;
    } reasons[] = {
        {"text file ran out",
         [&] {
             auto made = std::make_unique<CFonts>();
             text = made.get();
             text->SetCaption(L"LOT");
             m_doc->AddShape(std::move(made));
             lineOf(lots, L"2");
         },
         [&] { return toldText(lots); }},
        {"text file missing", [&] { lineOf(missing, L"1"); }, [&] { return toldText(missing); }},
        // x 0 to 90 mm with the fixture's rectangle, on the 110 mm field (x -55 to 55).
        {"outside the field",
         [&] {
             lineOf(lots, L"1");
             auto made = std::make_unique<CRectangle>(Gdiplus::RectF(10.0f, 10.0f, 80.0f, 10.0f));
             wide = made.get();
             m_doc->AddShape(std::move(made));
         },
         [&] {
             return std::any_of(m_boxes.begin(), m_boxes.end(), [&](const std::wstring& box) {
                 return box.find(L"90.00") != std::wstring::npos && box.find(L"110.00") != std::wstring::npos &&
                        box.find(L"-55.00") != std::wstring::npos && box.find(m_id.GetString()) != std::wstring::npos;
             });
         }},
        {"a point with no finite position",
         [&] {
             ASSERT_TRUE(m_doc->DeleteShapeByUUID(wide->GetBaseID()));
             delete wide;  // taken out of the list, not destroyed: no undo record holds it here
             wide = nullptr;
             m_doc->AddShape(kvttest::FarPolygon(L"Star"));
         },
         [&] {
             tagFieldRefusal nowhere;
             nowhere.nReason = MARK_FIELD_NO_POSITION;
             nowhere.strDocPath = m_doc->GetPathName();
             nowhere.strDocTitle = m_doc->GetTitle();
             nowhere.strShape = L"Star";
             nowhere.dFieldSize = 110.0;
             return Told(FieldRefusalText(m_id, nowhere));
         }},
    };
    for (const auto& why : reasons) {
        why.make();
        const CString shown = text->GetShownText();
        for (const auto& t : triggers) {
            dlg->m_nMultiCardMode = t.multiCard;
            m_boxes.clear();
            t.trigger();
            EXPECT_TRUE(Pump(why.told, 3000)) << why.name << ", " << t.name;
            EXPECT_EQ(Marks(), 0) << why.name << ", " << t.name;
            EXPECT_TRUE(m_card->GetLastVectors().empty()) << why.name << ", " << t.name;
            EXPECT_EQ(text->GetShownText(), shown) << why.name << ", " << t.name;
            m_card->SetInPorts(0);
            Pump([] { return false; }, 100);
        }
    }
    dlg->m_nMultiCardMode = 0;
}

// Escape stops a running mark (and only then takes the key); meanwhile the
// pane shows the mark's progress and time, and afterwards how long it ran.
TEST_F(MarkingFrameTest, EscapeStopsARunningMarkWhoseProgressAndTimeThePaneShows)
{
    CDlgMarkMcd* dlg = m_frame->GetMarkMcdDlg();
    MSG esc{};
    esc.hwnd = dlg->m_hWnd;  // the keyboard in the marking pane
    esc.message = WM_KEYDOWN;
    esc.wParam = VK_ESCAPE;
    EXPECT_FALSE(m_app->PreTranslateMessage(&esc)) << "no mark: the key goes on";

    m_frame->SendMessage(WM_GLOBAL_SHORTCUT, 2, 0);
    tagMarkerState state;
    auto stateIs = [&](int s) { return m_mgr->GetMarkState(m_id, state) && state.nState == s; };
    ASSERT_TRUE(Pump([&] { return stateIs(MARK_STATE_MARKING); }, 5000, 0));
    CMarkClock::Advance(20);
    auto status = [&] {
        CString text;
        dlg->GetDlgItemText(IDC_MCD_STATUS, text);
        return std::wstring(text.GetString());
    };
    const std::wstring marking = CLang::Instance()->GetString(L"IDS_MCD_MARKING").GetString();
    EXPECT_TRUE(
        Pump([&] { return status().rfind(marking, 0) == 0 && status().find(L"%") != std::wstring::npos; }, 2000, 0))
        << kvt::WideToUtf8Str(status());
    EXPECT_NE(status().find(L"0:00.0"), std::wstring::npos) << kvt::WideToUtf8Str(status());

    EXPECT_TRUE(m_app->PreTranslateMessage(&esc));
    EXPECT_TRUE(Pump([&] { return stateIs(MARK_STATE_CANCELLED); }, 5000, 0));
    EXPECT_EQ(Marks(), 0);
    const std::wstring stopped = CLang::Instance()->GetString(L"IDS_MCD_STOPPED").GetString();
    EXPECT_TRUE(Pump([&] { return status().rfind(stopped, 0) == 0 && status().find(L"0:00.0") != std::wstring::npos; },
                     2000, 0))
        << kvt::WideToUtf8Str(status());
    EXPECT_FALSE(m_app->PreTranslateMessage(&esc));
}

// The pane's Refresh reads config/MarkSim.cfg again: a card that stays open
// takes a new SVG folder without a restart.
TEST_F(MarkingFrameTest, RefreshTakesANewSvgFolderForTheOpenCard)
{
    std::filesystem::create_directories(m_folder->Dir() / "svg");
    std::ofstream(m_folder->Dir() / "config" / "MarkSim.cfg")
        << "[FileBegin]\r\n[MarkSim]\r\nEnable=1\r\nCount=1\r\nSvgFolder=svg\r\n[FileEnd]\r\n";
    static_cast<CButton*>(m_frame->GetMarkMcdDlg()->GetDlgItem(IDC_MCD_REFRESH))->Click();
    ASSERT_EQ(m_mgr->GetSimCard(m_id), m_card) << "the card stays open";
    m_frame->SendMessage(WM_GLOBAL_SHORTCUT, 2, 0);
    ASSERT_TRUE(Pump([&] { return Marks() == 1; }));
    EXPECT_TRUE(std::filesystem::exists(m_folder->Dir() / "svg" / "SIMCARD01.svg"));
}

TEST_F(MarkingFrameTest, AStartInputEdgeMarksTheBoundDocumentOnce)
{
    m_card->SetInPorts(kStart);
    ASSERT_TRUE(Pump([&] { return Marks() == 1; }));
    bool laser = false;
    for (const tagMarkVector& v : m_card->GetLastVectors())
        laser = laser || v.bLaserOn;
    EXPECT_TRUE(laser) << "the rectangle was marked";
    // Held: no second mark.
    EXPECT_FALSE(Pump([&] { return Marks() > 1; }, 400));
    m_card->SetInPorts(0);
    EXPECT_FALSE(Pump([&] { return Marks() > 1; }, 200));
    m_card->SetInPorts(kStart);
    EXPECT_TRUE(Pump([&] { return Marks() == 2; }));
}

// A serial-number text marked three times writes three numbers, one after
// another, into the card's recording of the marked texts.
TEST_F(MarkingFrameTest, ASerialTextMarkedThreeTimesWritesThreeNumbers)
{
    const VARTEXT_PAR vp = kvttest::SerialTextParts(L"SN", 98, 3);
    auto text = std::make_unique<CFonts>();
    text->SetFonts(L"", 0, L"DejaVu Sans", FONTS_PAR(), CODEBAR_PAR(), vp);
    m_doc->AddShape(std::move(text));
    std::vector<std::wstring> written;
    for (int n = 1; n <= 3; ++n) {
        m_card->SetInPorts(kStart);
        ASSERT_TRUE(Pump([&] { return Marks() == n; })) << n;
        m_card->SetInPorts(0);
        ASSERT_TRUE(Pump([&] { return !m_mgr->GetAdaptorById(m_id)->GetLastMarkTexts().empty(); }));
        const std::vector<std::wstring> texts = m_mgr->GetAdaptorById(m_id)->GetLastMarkTexts();
        written.insert(written.end(), texts.begin(), texts.end());
        Pump([] { return false; }, 60);  // the input low is seen before the next edge
    }
    EXPECT_EQ((std::vector<std::wstring>{L"SN098", L"SN099", L"SN100"}), written);
}

// The marking pane's continuous mark of a serial-number text: every pass
// marks the next number, as single marks would, and the stop input ends
// the run in the pass it reaches.
TEST_F(MarkingFrameTest, AContinuousRunMarksTheNextSerialNumberOnEveryPassUntilTheStopInput)
{
    auto owned = std::make_unique<CFonts>();
    owned->SetFonts(L"", 0, L"DejaVu Sans", FONTS_PAR(), CODEBAR_PAR(), kvttest::SerialTextParts(L"SN", 98, 3));
    CFonts* text = owned.get();
    m_doc->AddShape(std::move(owned));
    CDlgMarkMcd* dlg = m_frame->GetMarkMcdDlg();
    static_cast<CButton*>(dlg->GetDlgItem(IDC_MCD_CONTINUOUS))->Click();
    ASSERT_EQ(1, dlg->GetContinuousMark());
    m_frame->SendMessage(WM_GLOBAL_SHORTCUT, 2, 0);
    ASSERT_TRUE(Pump([&] { return Marks() >= 3; }));
    m_card->SetInPorts(kStop);
    tagMarkerState state;
    // The clock stands still: only the stop ends the pass under way.
    EXPECT_TRUE(
        Pump([&] { return m_mgr->GetMarkState(m_id, state) && state.nState == MARK_STATE_CANCELLED; }, 2000, 0));
    const std::vector<std::vector<std::wstring>> passes = m_card->GetPassTexts();
    const size_t done = size_t(Marks());
    ASSERT_GE(passes.size(), done);
    ASSERT_LE(passes.size(), done + 1);  // a pass the stop cut short
    CString want;
    for (size_t k = 0; k < passes.size(); ++k) {
        want.Format(L"SN%03d", 98 + int(k));
        EXPECT_EQ(passes[k], std::vector<std::wstring>{want.GetString()}) << "pass " << k;
    }
    want.Format(L"SN%03d", 98 + int(passes.size()));
    EXPECT_EQ(std::wstring(text->GetShownText().GetString()), want.GetString())
        << "stepped once per pass, as many single marks would";
    EXPECT_FALSE(Pump([&] { return m_card->GetPassTexts().size() > passes.size(); }, 300)) << "the run stays ended";
}

// A continuous run whose next pass is refused (its text file has no line
// left) ends as "Error" and says why as a single mark refused so does: the
// same message box, and the run log's "not started" line naming the card,
// drawing and text, then the run's line saying what its last pass marked,
// that nothing was spent, and that the next pass was refused.
TEST_F(MarkingFrameTest, AContinuousRunEndedByARefusalSaysWhyAsASingleMarkDoes)
{
    const auto lots = m_folder->Dir() / "lots.txt";
    std::ofstream(lots) << "A1\nA2\nA3\n";
    auto owned = std::make_unique<CFonts>();
    owned->SetFonts(L"", 0, L"DejaVu Sans", FONTS_PAR(), CODEBAR_PAR(),
                    kvttest::FileLineTextParts(L"LOT-", CString(lots.wstring().c_str()), L"1"));
    owned->SetCaption(L"LOT");
    m_doc->AddShape(std::move(owned));
    CDlgMarkMcd* dlg = m_frame->GetMarkMcdDlg();
    static_cast<CButton*>(dlg->GetDlgItem(IDC_MCD_CONTINUOUS))->Click();
    ASSERT_EQ(1, dlg->GetContinuousMark());
    m_frame->SendMessage(WM_GLOBAL_SHORTCUT, 2, 0);
    tagMarkerState state;
    ASSERT_TRUE(Pump([&] { return m_mgr->GetMarkState(m_id, state) && state.nState == MARK_STATE_ERROR; }));
    EXPECT_EQ(m_card->GetPassTexts(), (std::vector<std::vector<std::wstring>>{{L"LOT-A1"}, {L"LOT-A2"}, {L"LOT-A3"}}));
    EXPECT_EQ(Marks(), 3);
    ASSERT_TRUE(Pump([&] { return m_boxes.size() == 1; })) << "the run's refusal is told";
    const std::wstring told = m_boxes[0];
    EXPECT_NE(told.find(lots.wstring()), std::wstring::npos) << kvt::WideToUtf8Str(told);
    const std::wstring error = CLang::Instance()->GetString(L"IDS_MCD_ERROR").GetString();
    EXPECT_TRUE(Pump([&] {
        CString text;
        dlg->GetDlgItemText(IDC_MCD_STATUS, text);
        return std::wstring(text.GetString()).rfind(error, 0) == 0;
    }));
    const std::string notStarted =
        "mark on SIMCARD01 not started: drawing " + kvt::WideToUtf8Str(m_doc->GetPathName().str()) +
        ", variable text LOT: no more lines or rows in " + kvt::WideToUtf8Str(lots.wstring());
    const std::string ended =
        "mark on SIMCARD01 failed: marked \"LOT-A3\"; spent on a part that may be half marked: "
        "none; its next pass was refused, as the line before says";
    EXPECT_TRUE(Pump([&] {
        const std::string log = coretest::ReadWholeRunLog();
        const size_t first = log.rfind(notStarted);
        return first != std::string::npos && log.find(ended, first) != std::string::npos;
    }));

    // A single mark refused the same way tells the same.
    static_cast<CButton*>(dlg->GetDlgItem(IDC_MCD_CONTINUOUS))->Click();
    ASSERT_EQ(0, dlg->GetContinuousMark());
    m_boxes.clear();
    m_frame->SendMessage(WM_GLOBAL_SHORTCUT, 2, 0);
    ASSERT_TRUE(Pump([&] { return !m_boxes.empty(); }));
    EXPECT_EQ(m_boxes, std::vector<std::wstring>{told});
    EXPECT_EQ(Marks(), 3);
}

// A pen's parameters edited in the pen list and the pen given to a shape:
// the card marks that shape with the pen's speed, power and frequency.
TEST_F(MarkingFrameTest, AShapeGivenAnEditedPenIsMarkedWithItsValues)
{
    auto* drawings = new CMultiDocTemplate(113, RUNTIME_CLASS(COrvCADDoc), RUNTIME_CLASS(CMDIChildWndEx),
                                           RUNTIME_CLASS(CMarkTestView));
    m_app->AddDocTemplate(drawings);
    m_doc->OnCloseDocument();  // only the drawing is marked
    m_doc = nullptr;
    auto* doc = dynamic_cast<COrvCADDoc*>(drawings->OpenDocumentFile(nullptr));
    ASSERT_NE(doc, nullptr);
    const CString path = CString((m_folder->Dir() / "pens.qdxx").wstring().c_str());
    doc->SetPathName(path, FALSE);
    ASSERT_NE(m_mgr->AssocDocToDev(path, m_id), 0);
    doc->AddShape(std::make_unique<CRectangle>(Gdiplus::RectF(0.0f, 10.0f, 20.0f, 10.0f)));
    CBaseShape* shape = doc->GetShapeVector()[0];
    m_frame->FollowPens(doc);
    CDlgMarkMgr* pens = m_frame->GetMarkMgrDlg();
    kvt::SetModalDialogHook([](CDialog* d) {
        d->SetDlgItemText(IDC_PEN_SPEED, L"1234");
        d->SetDlgItemText(IDC_PEN_POWER, L"77");
        d->SetDlgItemText(IDC_PEN_FREQ, L"55");
        d->OnOK();
    });
    ASSERT_TRUE(pens->EditPen(4));
    kvt::SetModalDialogHook({});
    doc->SelectShape(shape, false);
    doc->OnSelectionChanged();
    QTreeWidget* tree = pens->GetPenTree();
    emit tree->itemClicked(tree->topLevelItem(4), 0);
    ASSERT_EQ(4, shape->GetPenIndex());
    m_card->SetInPorts(kStart);
    ASSERT_TRUE(Pump([&] { return Marks() == 1; }));
    const std::vector<std::pair<int, tagPenPar>> used = m_card->GetLastPens();
    ASSERT_EQ(1u, used.size());
    EXPECT_EQ(4, used[0].first);
    EXPECT_EQ(1234.0f, used[0].second.fSpeed);
    EXPECT_EQ(77.0f, used[0].second.fPower);
    EXPECT_EQ(55.0f, used[0].second.fFreq);
    m_card->SetInPorts(0);
    doc->SetModifiedFlag(FALSE);
    doc->OnCloseDocument();
}

TEST_F(MarkingFrameTest, DoorAndStopInputsHoldEveryStartAndSayWhy)
{
    const CString door = CLang::Instance()->GetString(L"IDS_ERR_DOOROPEN");
    m_card->SetInPorts(kDoor);
    m_card->SetInPorts(kDoor | kStart);
    EXPECT_TRUE(Pump([&] { return Told(door); }));
    m_frame->SendMessage(WM_GLOBAL_SHORTCUT, 2, 0);  // F2
    m_card->SetInPorts(kStop);
    m_frame->SendMessage(WM_GLOBAL_SHORTCUT, 2, 0);
    EXPECT_TRUE(Pump([&] { return Told(L"E-stop"); }));
    EXPECT_FALSE(Pump([&] { return Marks() > 0; }, 300));
    m_card->SetInPorts(0);
    m_frame->SendMessage(WM_GLOBAL_SHORTCUT, 2, 0);
    EXPECT_TRUE(Pump([&] { return Marks() == 1; }));
}

// An open door stops a running mark; a card fault ends it as failed, not as
// stopped: the box, the card's state and the pane's status say which, and
// the run log names the serial number each marked whole (that of the
// earlier passes of a mark repeated a number of times), the one it spent
// and the one the next mark writes.
TEST_F(MarkingFrameTest, ADoorOpenedOrACardFaultDuringAMarkEndsIt)
{
    const struct {
        const char* name;
        int passes;  // F2 marks one; more are asked of the manager the window marks through
        std::function<void()> happen;
        std::function<void()> undo;
        int state;
        const wchar_t* box;
        const wchar_t* status;
        const char* logged;
    } cases[] = {
        {"door", 1, [&] { m_card->SetInPorts(kDoor); }, [&] { m_card->SetInPorts(0); }, MARK_STATE_CANCELLED,
         L"IDS_ERR_DOOROPEN", L"IDS_MCD_STOPPED",
         "mark on SIMCARD01 stopped: marked none; spent on a part that may be half marked: \"SN098\"; the next "
         "mark writes \"SN099\""},
        {"card fault", 1, [&] { m_card->SetFault(true); }, [&] { m_card->SetFault(false); }, MARK_STATE_ERROR,
         L"IDC_ERROR", L"IDS_MCD_ERROR",
         "mark on SIMCARD01 failed: marked none; spent on a part that may be half marked: \"SN099\"; the next "
         "mark writes \"SN100\""},
        {"door in the second of two passes", 2, [&] { m_card->SetInPorts(kDoor); }, [&] { m_card->SetInPorts(0); },
         MARK_STATE_CANCELLED, L"IDS_ERR_DOOROPEN", L"IDS_MCD_STOPPED",
         "mark on SIMCARD01 stopped: marked \"SN100\"; spent on a part that may be half marked: \"SN100\"; the "
         "next mark writes \"SN101\""},
    };
    auto serial = std::make_unique<CFonts>();
    serial->SetFonts(L"", 0, L"DejaVu Sans", FONTS_PAR(), CODEBAR_PAR(), kvttest::SerialTextParts(L"SN", 98, 3));
    m_doc->AddShape(std::move(serial));
    CDlgMarkMcd* dlg = m_frame->GetMarkMcdDlg();
    for (const auto& c : cases) {
        m_boxes.clear();
        const int marks = Marks();
        if (c.passes == 1) {
            m_frame->SendMessage(WM_GLOBAL_SHORTCUT, 2, 0);
        } else {
            tagDevDocs dd;
            dd.strDevID = m_id;
            dd.vecDocShapes = m_mgr->BackupAllDocFromDev(m_id);
            tagMarkCtlData ctl;
            ctl.nRepeat = c.passes;
            ASSERT_TRUE(m_mgr->DoMark({dd}, &ctl, nullptr, false)) << c.name;
        }
        tagMarkerState state;
        auto stateIs = [&](int s) { return m_mgr->GetMarkState(m_id, state) && state.nState == s; };
        // The mark clock moves until the earlier passes finished, then stands
        // still: the last pass runs until something ends it.
        ASSERT_TRUE(Pump([&] { return stateIs(MARK_STATE_MARKING); }, 5000, 0)) << c.name;
        ASSERT_TRUE(Pump([&] { return Marks() == marks + c.passes - 1; }, 5000, 10)) << c.name;
        c.happen();
        EXPECT_TRUE(Pump([&] { return stateIs(c.state); }, 5000, 0)) << c.name;
        EXPECT_TRUE(Pump([&] { return Told(CLang::Instance()->GetString(c.box)); }, 2000, 0)) << c.name;
        const std::wstring status = CLang::Instance()->GetString(c.status).GetString();
        EXPECT_TRUE(Pump(
            [&] {
                CString text;
                dlg->GetDlgItemText(IDC_MCD_STATUS, text);
                return std::wstring(text.GetString()).rfind(status, 0) == 0;
            },
            2000, 0))
            << c.name;
        EXPECT_EQ(Marks(), marks + c.passes - 1) << c.name;
        EXPECT_TRUE(Pump([&] { return coretest::ReadWholeRunLog().find(c.logged) != std::string::npos; }, 2000, 0))
            << c.name;
        c.undo();
        Pump([&] { return !m_mgr->GetAdaptorById(m_id)->m_pMarker.load()->IsBusy(); }, 2000, 0);
    }
}

TEST_F(MarkingFrameTest, ACardRemovedDuringAMarkEndsItAndComesBackInOrder)
{
    m_frame->SendMessage(WM_GLOBAL_SHORTCUT, 2, 0);
    tagMarkerState state;
    ASSERT_TRUE(Pump([&] { return m_mgr->GetMarkState(m_id, state) && state.nState == MARK_STATE_MARKING; }, 5000, 0));
    SimCards(0);
    m_frame->QueueDeviceChange(3, L"sim", 0, nullptr);
    ASSERT_TRUE(m_frame->WaitDeviceChanges(5000));
    EXPECT_EQ(m_mgr->GetAdaptorById(m_id), nullptr);
    EXPECT_EQ(m_frame->m_bDevicesPresent.load(), 0);
    EXPECT_TRUE(Pump([&] { return m_frame->GetCurDevID().IsEmpty(); }));
    SimCards(1);
    m_frame->QueueDeviceChange(3, L"sim", 1, nullptr);
    ASSERT_TRUE(m_frame->WaitDeviceChanges(5000));
    EXPECT_EQ(m_frame->m_bDevicesPresent.load(), 1);
    EXPECT_TRUE(Pump([&] { return m_frame->GetCurDevID() == m_id; }));
}

// Two cards in multi-card mode, the second of them the master card.
class TwoCardFrameTest : public MarkingFrameTest {
protected:
    TwoCardFrameTest() { m_nCards = 2; }
    void TearDown() override
    {
        CParaMgr::Instance()->m_SysPar.bMasterCard = 0;
        MarkingFrameTest::TearDown();
    }
    int MarksOf(int card) { return m_mgr->GetMarkCount(card == 1 ? L"SIMCARD01" : L"SIMCARD02"); }
};

// In master-card mode only the master's start input counts, and it starts
// every card; without it each card starts itself. An IO mark shows the
// frame's status window and marks documents whose serial numbers it steps
// as changed.
TEST_F(TwoCardFrameTest, TheMasterCardStartsEveryCard)
{
    m_frame->GetMarkMcdDlg()->m_nMultiCardMode = 1;
    VARTEXT_PAR serial;
    serial.nMode = 1;
    serial.AddPart(TEXT_BASE_PAR::CreatePart(VARTEXT_ITEM_SERIAL));
    auto text = std::make_unique<CFonts>();
    text->SetFonts(serial.GetText(1), 0, L"DejaVu Sans", FONTS_PAR(), CODEBAR_PAR(), serial);
    m_doc->AddShape(std::move(text));
    m_doc->SetModifiedFlag(FALSE);

    CParaMgr::Instance()->m_SysPar.bMasterCard = 1;
    Pump([] { return false; }, 100);  // a poll cycle begun in single-card mode ends
    CSimCard* first = m_mgr->GetSimCard(L"SIMCARD01");
    CSimCard* second = m_mgr->GetSimCard(L"SIMCARD02");
    ASSERT_TRUE(first && second);
    first->SetInPorts(kStart);
    EXPECT_FALSE(Pump([&] { return MarksOf(1) + MarksOf(2) > 0; }, 400)) << "not the master";
    EXPECT_FALSE(m_doc->IsModified());
    second->SetInPorts(kStart);
    ASSERT_TRUE(Pump([&] { return MarksOf(1) == 1 && MarksOf(2) == 1; }));
    EXPECT_TRUE(m_doc->IsModified()) << "its serial number moved on";
    ASSERT_NE(m_frame->m_pDlgMulStatus, nullptr);
    EXPECT_TRUE(m_frame->m_pDlgMulStatus->IsWindowVisible());
    m_frame->m_pDlgMulStatus->SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(m_frame->m_pDlgMulStatus, nullptr) << "a closed window is forgotten";

    first->SetInPorts(0);
    second->SetInPorts(0);
    CParaMgr::Instance()->m_SysPar.bMasterCard = 0;
    EXPECT_FALSE(Pump([&] { return MarksOf(1) + MarksOf(2) > 2; }, 200));
    first->SetInPorts(kStart);
    ASSERT_TRUE(Pump([&] { return MarksOf(1) == 2; }));
    EXPECT_FALSE(Pump([&] { return MarksOf(2) > 1; }, 300)) << "each card starts itself";
}

// The card the operator picks in the marking pane is the current card on
// every road: its start input marks it and the other card's does nothing,
// F2 looks at its door, not the other card's; the manager naming a current
// card picks it in the pane.
TEST_F(TwoCardFrameTest, TheCardPickedInThePaneIsTheCurrentCard)
{
    CDlgMarkMcd* dlg = m_frame->GetMarkMcdDlg();
    auto* list = static_cast<CListBox*>(dlg->GetDlgItem(IDC_MCD_DEVLIST));
    ASSERT_NE(list, nullptr);
    CSimCard* first = m_mgr->GetSimCard(L"SIMCARD01");
    CSimCard* second = m_mgr->GetSimCard(L"SIMCARD02");
    ASSERT_TRUE(first && second);
    list->SetCurSel(1);
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_MCD_DEVLIST, LBN_SELCHANGE), 0);
    EXPECT_EQ(m_frame->GetCurDevID(), CString(L"SIMCARD02"));
    Pump([] { return false; }, 100);  // a poll cycle begun on the first card ends

    first->SetInPorts(kStart);
    EXPECT_FALSE(Pump([&] { return MarksOf(1) + MarksOf(2) > 0; }, 400)) << "the other card's input marked";
    first->SetInPorts(0);
    second->SetInPorts(kStart);
    ASSERT_TRUE(Pump([&] { return MarksOf(2) == 1; }));
    EXPECT_EQ(MarksOf(1), 0);
    second->SetInPorts(0);

    first->SetInPorts(kDoor);  // the door of the card not picked
    ASSERT_TRUE(Pump([&] { return m_mgr->GetInPortState(L"SIMCARD01", false) == kDoor; }));
    m_frame->SendMessage(WM_GLOBAL_SHORTCUT, 2, 0);
    EXPECT_TRUE(Pump([&] { return MarksOf(2) == 2; })) << "refused for the other card's door";
    first->SetInPorts(0);

    const CString named = L"SIMCARD01";
    m_frame->SendMessage(WM_SET_CUR_DEV, 0, reinterpret_cast<LPARAM>(&named));
    EXPECT_EQ(list->GetCurSel(), 0);
    EXPECT_EQ(m_frame->GetCurDevID(), named);
}

// A card whose parameter set asks for the marking order marks each drawing's
// shapes nearest first when F2 or the pane's Mark button marks it, as a
// start input does.
class OrderedFrameTest : public MarkingFrameTest {
protected:
    OrderedFrameTest() { m_strZdcExtra = "OPTIMIZE_ORDER=1\r\n"; }
};

TEST_F(OrderedFrameTest, APaneMarkTakesTheShapesNearestFirst)
{
    // In the drawing's order: the first rectangle, a far one, a near one.
    m_doc->AddShape(std::make_unique<CRectangle>(Gdiplus::RectF(40.0f, -50.0f, 5.0f, 5.0f)));
    m_doc->AddShape(std::make_unique<CRectangle>(Gdiplus::RectF(22.0f, 10.0f, 5.0f, 5.0f)));
    // The shapes the laser drew, in turn: 0 the first, 1 the near, 2 the far one.
    auto drawn = [&] {
        std::vector<int> order;
        for (const tagMarkVector& v : m_card->GetLastVectors()) {
            if (!v.bLaserOn)
                continue;
            const int shape = std::abs(v.x) < 21 ? 0 : std::abs(v.x) < 30 ? 1 : 2;
            if (order.empty() || order.back() != shape)
                order.push_back(shape);
        }
        return order;
    };
    m_frame->SendMessage(WM_GLOBAL_SHORTCUT, 2, 0);
    ASSERT_TRUE(Pump([&] { return Marks() == 1; }));
    EXPECT_EQ(drawn(), (std::vector<int>{0, 1, 2}));
    static_cast<CButton*>(m_frame->GetMarkMcdDlg()->GetDlgItem(IDC_MCD_MARK))->Click();
    ASSERT_TRUE(Pump([&] { return Marks() == 2; }));
    EXPECT_EQ(drawn(), (std::vector<int>{0, 1, 2}));
}

// Each line a mark reaches at its end is marked from that end: five lines
// drawn left to right at y 0, 40, 10, 30, 20 are marked bottom up, every
// other one right to left, by the pane and by a start input alike, and the
// path preview shows the path the card took. A group marks its lines apart,
// in the same order.
TEST_F(OrderedFrameTest, AShapeReachedAtItsEndIsMarkedFromThereAsThePreviewShows)
{
    using Stroke = std::pair<tagPOINTF, tagPOINTF>;
    m_doc->OnCloseDocument();
    m_doc = nullptr;
    auto* doc = NewDrawing(RUNTIME_CLASS(COrvCADView));
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(Pump([&] { return m_frame->GetActiveDoc() == doc; }));
    auto line = [](float y) { return std::make_unique<CPolyLine>(std::vector<tagPOINTF>{{0, y}, {10, y}}, false); };
    // The laser-on strokes of the last mark, each from where the head was.
    auto marked = [&] {
        std::vector<Stroke> out;
        tagPOINTF at{0, 0};
        bool on = false;
        for (const tagMarkVector& v : m_card->GetLastVectors()) {
            if (v.control.nKind != MARK_CTL_NONE)
                continue;
            const tagPOINTF to{float(v.x), float(v.y)};
            if (v.bLaserOn && on)
                out.back().second = to;
            else if (v.bLaserOn)
                out.emplace_back(at, to);
            on = v.bLaserOn;
            at = to;
        }
        return out;
    };
    // The preview's paths in drawing millimetres.
    auto previewed = [&] {
        std::vector<tagPreviewPoint> pts;
        kvt::ModalDialogHook prev = kvt::SetModalDialogHook([&](CDialog* d) {
            if (auto* dlg = dynamic_cast<CDlgPreview*>(d)) {
                pts = dlg->GetPoints();
                dlg->OnQuit();
            }
        });
        m_frame->SendMessage(WM_COMMAND, ID_VIEW_TRACK_PREVIEW, 0);
        kvt::SetModalDialogHook(prev);
        CBaseView* view = nullptr;
        for (CView* v : doc->GetViews())
            view = view ? view : dynamic_cast<CBaseView*>(v);
        double vx = 0, vy = 0;
        view->GetViewportOrigin(vx, vy);
        const double s = view->m_fZoomScale;
        std::vector<Stroke> out;
        for (size_t i = 0; i < pts.size(); ++i) {
            const tagPOINTF p{float((pts[i].x - vx) / s), float((vy - pts[i].y) / s)};
            if (i == 0 || pts[i].path != pts[i - 1].path)
                out.emplace_back(p, p);
            out.back().second = p;
        }
        return out;
    };
    auto text = [](const std::vector<Stroke>& strokes) {
        std::string t;
        for (const Stroke& k : strokes)
            t += std::to_string(std::lround(k.first.x)) + "," + std::to_string(std::lround(k.first.y)) + ">" +
                 std::to_string(std::lround(k.second.x)) + "," + std::to_string(std::lround(k.second.y)) + " ";
        return t;
    };
    const std::string bottomUp = "0,0>10,0 10,10>0,10 0,20>10,20 10,30>0,30 0,40>10,40 ";
    for (float y : {0.0f, 40.0f, 10.0f, 30.0f, 20.0f})
        doc->AddShape(line(y));
    CDlgMarkMcd* dlg = m_frame->GetMarkMcdDlg();
    static_cast<CButton*>(dlg->GetDlgItem(IDC_MCD_MARK))->Click();
    ASSERT_TRUE(Pump([&] { return Marks() == 1; }));
    EXPECT_EQ(text(marked()), bottomUp) << "the pane's mark";
    EXPECT_EQ(text(previewed()), bottomUp) << "the preview";
    // A start input in multi-card mode orders on the input thread's side.
    dlg->m_nMultiCardMode = 1;
    m_card->SetInPorts(kStart);
    ASSERT_TRUE(Pump([&] { return Marks() == 2; }));
    m_card->SetInPorts(0);
    dlg->m_nMultiCardMode = 0;
    EXPECT_EQ(text(marked()), bottomUp) << "a start input's mark";
    // The same lines as one group: its lines are ordered one by one.
    doc->SelectAll();
    doc->GroupSelectedShapes();
    ASSERT_EQ(doc->GetShapeList().size(), 1u);
    doc->ClearSelection();
    static_cast<CButton*>(dlg->GetDlgItem(IDC_MCD_MARK))->Click();
    ASSERT_TRUE(Pump([&] { return Marks() == 3; }));
    EXPECT_EQ(text(marked()), bottomUp) << "the group's mark";
    EXPECT_EQ(text(previewed()), bottomUp) << "the group's preview";
    doc->OnCloseDocument();
}

// A start input in multi-card mode ends the automatic red light (waiting until
// it has stopped tracing) and then marks. (With one card the automatic red
// light ends by itself.)
TEST_F(TwoCardFrameTest, AnInputMarkEndsTheAutomaticRedLightFirst)
{
    CDlgMarkMcd* dlg = m_frame->GetMarkMcdDlg();
    dlg->m_nMultiCardMode = 1;
    static_cast<CButton*>(dlg->GetDlgItem(IDC_MCD_AUTOREDLIGHT))->Click();
    auto redLight = [&] {
        CMarkAdaptor* ad = m_mgr->GetAdaptorById(m_id);
        CMarker* marker = ad ? ad->m_pMarker.load() : nullptr;
        const tagMarkJobInfo* job = marker && marker->IsBusy() ? marker->GetCurJob() : nullptr;
        return job && job->nRedLight;
    };
    ASSERT_TRUE(dlg->m_bAutoRedLight);
    // The mark clock stands: the trace goes on until something ends it.
    ASSERT_TRUE(Pump([&] { return dlg->m_nAutoRedLightRunning && redLight(); }, 5000, 0));
    Pump([] { return false; }, 100, 0);  // a poll cycle begun in single-card mode ends
    m_card->SetInPorts(kStart);
    EXPECT_TRUE(Pump([&] { return MarksOf(1) == 1; }));
    EXPECT_EQ(dlg->m_nAutoRedLightRunning, 0);
    m_card->SetInPorts(0);
    if (HANDLE h = dlg->m_hAutoRedLightThread) {
        EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0) << "still tracing";
    }
}

// A card with a red-light input, a stop output and an alarm output.
class IoOutputsFrameTest : public MarkingFrameTest {
protected:
    IoOutputsFrameTest()
    {
        // The normal level stated: a test may change it in the sets kept for the process.
        m_strZdcExtra = "REDLIGHT_IN=1\r\nSTOP_OUT=5\r\nALARM_OUT=6\r\nALARM_NORMAL_LEVEL=0\r\n";
        m_strSecondSet = "ALARM_OUT=6\r\nALARM_NORMAL_LEVEL=0\r\n";
    }
    void TearDown() override
    {
        CParaMgr::Instance()->m_SysPar.bIoMarkActiveDoc = 0;
        MarkingFrameTest::TearDown();
    }
    bool RedLight()
    {
        CMarkAdaptor* ad = m_mgr->GetAdaptorById(m_id);
        CMarker* marker = ad ? ad->m_pMarker.load() : nullptr;
        const tagMarkJobInfo* job = marker && marker->IsBusy() ? marker->GetCurJob() : nullptr;
        return job && job->nRedLight;
    }
};

// In multi-card mode the red-light input, like the start input, traces only
// the active drawing when the setting says so.
TEST_F(IoOutputsFrameTest, TheRedLightInputTracesOnlyTheActiveDrawingWhenAsked)
{
    m_frame->GetMarkMcdDlg()->m_nMultiCardMode = 1;
    CParaMgr::Instance()->m_SysPar.bIoMarkActiveDoc = 1;
    // An empty drawing bound to the card becomes the active one.
    auto* empty = dynamic_cast<CBaseDoc*>(m_doc->GetDocTemplate()->OpenDocumentFile(nullptr));
    ASSERT_NE(empty, nullptr);
    m_doc->m_nDocID = 1;
    empty->m_nDocID = 2;
    const CString path = CString((m_folder->Dir() / "b.qdx").wstring().c_str());
    empty->SetPathName(path, FALSE);
    ASSERT_NE(m_mgr->AssocDocToDev(path, m_id), 0);
    ASSERT_TRUE(Pump([&] { return m_frame->GetActiveDoc() == empty; }));
    Pump([] { return false; }, 100, 0);  // a poll cycle begun in single-card mode ends
    m_card->SetInPorts(1u << 1);
    EXPECT_FALSE(Pump([&] { return RedLight(); }, 400, 0)) << "the other drawing was traced";
    m_card->SetInPorts(0);
    CParaMgr::Instance()->m_SysPar.bIoMarkActiveDoc = 0;
    Pump([] { return false; }, 100, 0);
    m_card->SetInPorts(1u << 1);
    EXPECT_TRUE(Pump([&] { return RedLight(); }, 2000, 0)) << "every drawing of the card";
    m_card->SetInPorts(0);
}

// A red-light input that the input thread read just before a dialog took
// the input-mark hold traces nothing under the dialog; without the hold the
// same input traces.
TEST_F(IoOutputsFrameTest, ARedLightInputReadBeforeADialogsHoldDoesNotTraceUnderIt)
{
    constexpr WORD kRed = 1u << 1;
    m_frame->DisableIOStop();  // the input thread alone reads the inputs
    Pump([] { return false; }, 100, 0);
    std::atomic<bool> holdOnRead{false};
    m_card->SetInPortsWatch([&](WORD in) {
        if ((in & kRed) && holdOnRead.exchange(false))
            kvt::OnUiVoid([&] { m_frame->HoldIoMark(); });
    });
    for (bool hold : {false, true}) {
        holdOnRead = hold;
        m_card->SetInPorts(kRed);
        EXPECT_EQ(Pump([&] { return RedLight(); }, hold ? 1000 : 5000, 0), !hold) << "held " << hold;
        m_mgr->StopMark(L"", 1);
        m_card->SetInPorts(0);
        EXPECT_TRUE(Pump([&] { return !RedLight(); }));
        Pump([] { return false; }, 200, 0);  // the release is read
    }
    EXPECT_EQ(m_frame->m_bIoMarkEnable.load(), 0);
    m_frame->ReleaseIoMark();
    m_card->SetInPortsWatch({});
    m_frame->EnableIOStop();
}

// A stop input that stops a mark pulses the card's stop output, and the IO
// monitor's pulse lamp hears of it.
TEST_F(IoOutputsFrameTest, AStopInputPulsesTheStopOutput)
{
    m_frame->SendMessage(WM_GLOBAL_SHORTCUT, 2, 0);
    tagMarkerState state;
    auto stateIs = [&](int s) { return m_mgr->GetMarkState(m_id, state) && state.nState == s; };
    ASSERT_TRUE(Pump([&] { return stateIs(MARK_STATE_MARKING); }, 5000, 0));
    // The pulse is short: the card's own record of its outputs sees it whole,
    // however late a poll of this thread comes on a loaded machine.
    std::mutex outMutex;
    std::vector<WORD> outs;
    m_card->SetOutPortsWatch([&](WORD out) {
        std::lock_guard<std::mutex> lock(outMutex);
        outs.push_back(out);
    });
    const auto pulse = [&](bool ended) {
        std::lock_guard<std::mutex> lock(outMutex);
        const auto up = std::find_if(outs.begin(), outs.end(), [](WORD w) { return (w & (1u << 5)) != 0; });
        return up != outs.end() && (!ended || std::any_of(up, outs.end(), [](WORD w) { return (w & (1u << 5)) == 0; }));
    };
    m_card->SetInPorts(kStop);
    EXPECT_TRUE(Pump([&] { return pulse(false); }, 2000, 0));
    EXPECT_TRUE(Pump([&] { return stateIs(MARK_STATE_CANCELLED); }, 2000, 0));
    EXPECT_TRUE(Pump([&] { return m_frame->GetMarkMcdDlg()->m_nPulsedOutIndex == 5; }, 2000, 0));
    EXPECT_TRUE(Pump([&] { return pulse(true); }, 2000, 0)) << "a pulse ends";
    m_card->SetOutPortsWatch({});
    m_card->SetInPorts(0);
}

// Without a drawing the laser-alarm thread idles: a changed alarm level
// reaches the output only once a drawing is open.
TEST_F(IoOutputsFrameTest, TheLaserAlarmIdlesWithoutADrawing)
{
    m_card->SetLaserState(0xF);           // as expected: the output shows the normal level, 0
    Pump([] { return false; }, 1500, 0);  // passes with the drawing take the state
    ASSERT_EQ(m_card->GetOutPorts() & (1u << 6), 0);
    m_app->CloseAllDocuments(FALSE);
    m_doc = nullptr;
    ASSERT_TRUE(Pump([&] { return m_frame->GetActiveDoc() == nullptr; }));
    Pump([] { return false; }, 1200, 0);  // a pass begun with the drawing ends
    {
        auto lock = m_mgr->ZdcParLock();
        tagZdcPar* set = m_mgr->GetZdcParByDev(m_id);
        ASSERT_NE(set, nullptr);
        set->nAlarmNormalLevel = 1;
    }
    EXPECT_FALSE(Pump([&] { return (m_card->GetOutPorts() & (1u << 6)) != 0; }, 1500, 0));
    auto* doc = NewDrawing(RUNTIME_CLASS(COrvCADView));
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(Pump([&] { return (m_card->GetOutPorts() & (1u << 6)) != 0; }, 3000, 0));
}

// A card in laser alarm whose outputs are reset for another parameter set
// (a host's "SDAP", or the first look at the set at start-up) shows the
// alarm again at once: the laser's lines did not change, so nothing else
// would set it.
TEST_F(IoOutputsFrameTest, AResetOfTheOutputsShowsTheLaserAlarmAgain)
{
    constexpr WORD kAlarm = 1u << 6, kOther = 1u << 2;
    m_card->SetLaserState(0);  // every line expected at 1: in alarm
    ASSERT_TRUE(Pump([&] { return (m_card->GetOutPorts() & kAlarm) != 0; }, 5000, 0));
    CMarkAdaptor* ad = m_mgr->GetAdaptorById(m_id);
    ASSERT_NE(ad, nullptr);
    for (const wchar_t* set : {L"Fiber2", L"Fiber"}) {
        m_mgr->SetPortOutput(m_id, 2, 1, -1);  // cleared by the reset
        tagDevPar par;
        ASSERT_TRUE(ad->GetDevPar(par));
        par.strZdcParName = set;
        ASSERT_TRUE(ad->SetDevPar(par));
        // The IO-state cycle looks once a second; a loaded machine under a
        // sanitizer once took over 5 s.
        ASSERT_TRUE(Pump([&] { return (m_card->GetOutPorts() & kOther) == 0; }, 20000, 0))
            << "no reset: " << set << ", card " << m_frame->GetCurDevID().str() << ", input marks "
            << int(m_frame->m_bIoMarkEnable) << ", cards present " << int(m_frame->m_bDevicesPresent) << ", a drawing "
            << (m_frame->GetActiveDoc() != nullptr);
        EXPECT_TRUE(Pump([&] { return (m_card->GetOutPorts() & kAlarm) != 0; }, 5000, 0)) << "alarm lost";
    }
}

// A USB notice shows the please-wait box until the cards are open again.
TEST_F(MarkingFrameTest, TheWaitBoxShowsWhileTheCardsAreOpenedAgain)
{
    const std::wstring path = L"usb#9-9";
    m_frame->SendMessage(WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, reinterpret_cast<LPARAM>(path.c_str()));
    CDlgMsgBox* box = m_frame->GetWaitBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->IsWindowVisible());
    EXPECT_EQ(box->m_strText, CLang::Instance()->GetString(L"IDS_MSG_CLEAR_DEV"));
    m_frame->SendMessage(WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(path.c_str()));
    EXPECT_EQ(box->GetPendingCount(), 2);
    ASSERT_TRUE(m_frame->WaitDeviceChanges(5000));
    EXPECT_TRUE(Pump([&] { return box->GetPendingCount() == 0 && !box->IsWindowVisible(); }));
    EXPECT_EQ(m_frame->GetWaitBox(), box) << "kept for the next notice";
}

TEST_F(MarkingFrameTest, ANetworkNoticeRecordIsFreedWhateverItsCode)
{
    for (WPARAM code : {WPARAM(1), WPARAM(3), WPARAM(0), WPARAM(9)})  // ASan: none leaks
        m_frame->SendMessage(WM_UDP_DEVICE_CHANGED, code, reinterpret_cast<LPARAM>(new tagIPandHost()));
    EXPECT_TRUE(m_frame->WaitDeviceChanges(5000));
}

}  // namespace

// The IO monitor is made when its command first shows it (nothing of it at
// start-up, where it would be hidden); the command shows it with the card's
// lamps and hides it again, as does its close box.
TEST_F(MarkingFrameTest, TheIoMonitorShowsTheCardsPortsWhileShown)
{
    EXPECT_EQ(m_frame->GetIOStateDlg(), nullptr);
    EXPECT_FALSE(m_frame->IsIOStateVisible());
    m_card->SetInPorts(0x0042);
    m_frame->SendMessage(WM_COMMAND, ID_VIEW_IOSTATE, 0);
    CDlgIOState* io = m_frame->GetIOStateDlg();
    ASSERT_NE(io, nullptr);
    EXPECT_EQ(m_frame->GetIOStateWnd(), io->m_hWnd);
    EXPECT_TRUE(m_frame->IsIOStateVisible());
    EXPECT_TRUE(Pump([&] { return io->GetShownInputs() == 0xFF42; }));
    m_frame->OnViewIOState();
    EXPECT_FALSE(m_frame->IsIOStateVisible());
    EXPECT_FALSE(io->IsPolling());
    m_frame->OnViewIOState();
    EXPECT_EQ(m_frame->GetIOStateDlg(), io) << "shown again, not made again";
    io->SendMessage(WM_CLOSE);
    EXPECT_EQ(m_frame->m_bIOStateShown, 0);
    EXPECT_FALSE(io->IsPolling());
    m_card->SetInPorts(0);
}

// The preview command shows the active drawing's path.
TEST_F(MarkingFrameTest, ThePreviewShowsTheActiveDrawingsPath)
{
    auto* doc = NewDrawing(RUNTIME_CLASS(COrvCADView));
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(Pump([&] { return m_frame->GetActiveDoc() == doc; }));
    doc->AddShape(std::make_unique<CRectangle>(Gdiplus::RectF(10.0f, -10.0f, 80.0f, 30.0f)));
    auto* text = new CFonts;
    text->SetFonts(L"KVT 2026", 0, L"DejaVu Sans", FONTS_PAR(), CODEBAR_PAR(), VARTEXT_PAR());
    text->InitRefPoint(20, -32);
    text->Zoom(20, -32, 4, 4);
    doc->AddShape(std::unique_ptr<CBaseShape>(text));
    std::vector<tagPreviewPoint> pts;
    doc->BuildPreviewPaths(pts);
    int red = -1;
    kvt::ModalDialogHook prev = kvt::SetModalDialogHook([&](CDialog* d) {
        auto* dlg = dynamic_cast<CDlgPreview*>(d);
        ASSERT_NE(dlg, nullptr);
        ASSERT_NE(dlg->GetImage(), nullptr);
        const QImage& img = *dlg->GetImage();
        red = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                red += img.pixel(x, y) == QColor(Qt::red).rgb();
        // Half the path retraced, then paused: the picture of the docs.
        kvt::preview::State().nDelay = 1;
        dlg->OnPreview();
        Pump([&] { return kvt::preview::State().nIndex > int(pts.size() * 2 / 3); });
        dlg->OnPreview();
        if (const char* out = std::getenv("KVT_PREVIEW_SCREENSHOT"))
            dlg->GetWidget()->grab().toImage().save(QString::fromLocal8Bit(out));
        dlg->OnQuit();
    });
    m_frame->SendMessage(WM_COMMAND, ID_VIEW_TRACK_PREVIEW, 0);
    kvt::SetModalDialogHook(prev);
    EXPECT_GT(red, 40) << "the rectangle's outline in red";
    doc->OnCloseDocument();
}

// "Selected shapes only" marks the shapes linked to a selected master too.
TEST_F(MarkingFrameTest, ASelectedMasterTakesItsLinkedShapesIntoTheMark)
{
    auto* doc = NewDrawing(RUNTIME_CLASS(CMarkTestView));
    ASSERT_NE(doc, nullptr);
    auto* master = new CRectangle(Gdiplus::RectF(0.0f, 10.0f, 20.0f, 10.0f));
    auto* linked = new CRectangle(Gdiplus::RectF(0.0f, 30.0f, 20.0f, 10.0f));
    auto* other = new CRectangle(Gdiplus::RectF(30.0f, 10.0f, 5.0f, 5.0f));
    for (CBaseShape* s :
         {static_cast<CBaseShape*>(master), static_cast<CBaseShape*>(linked), static_cast<CBaseShape*>(other)})
        doc->AddShape(std::unique_ptr<CBaseShape>(s));
    master->m_vecLinkGUID = {linked->GetBaseID()};
    linked->m_nLinkFlag = 1;
    linked->m_guidMaster = master->GetBaseID();
    doc->SelectShape(master, false);
    std::vector<tagDevDocs> list;
    m_frame->GetValidShapeList(doc->m_nDocID, &list, true, true);
    ASSERT_EQ(list.size(), 1u);
    ASSERT_EQ(list[0].vecDocShapes.size(), 1u);
    EXPECT_EQ(list[0].vecDocShapes[0].vecShapes, (std::vector<CBaseShape*>{master, linked}));
    doc->OnCloseDocument();
}

namespace {

// The laser source follows the program: on at start-up unless held, off at
// exit, nothing at all without the control switched on (pauses not waited).
struct tagLaserGate {
    int enable, hold;
    std::vector<std::string> atStart, atExit;
};
const std::vector<std::string> kLaserHello = {"?OKK", "?EXT", "?SHT", "?DIO", "?QSW"};
const std::vector<std::string> kLaserOn = {"EXT=1", "?EXT", "SHT=1", "?SHT", "DIO=1", "?DIO", "QSW=1", "?QSW"};
const std::vector<std::string> kLaserOff = {"QSW=0", "?QSW", "DIO=0", "?DIO", "SHT=0", "?SHT", "EXT=0", "?EXT"};
std::vector<std::string> LaserLines(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

class MarkingLaserFrameTest : public MarkingFrameTest, public ::testing::WithParamInterface<tagLaserGate> {
protected:
    MarkingLaserFrameTest()
    {
        setenv("KVT_COM_PORTS", ("1=" + m_source.m_device).c_str(), 1);
        YingNuoLaserCtrl::SetPauseForTests([this](int ms) { m_nPausedMs += ms; });
        m_strZdcExtra = "LASER_CTRL=" + std::to_string(GetParam().enable) +
                        "\r\nLASER_HOLD=" + std::to_string(GetParam().hold) + "\r\nLASER_PORT=0\r\n";
    }
    ~MarkingLaserFrameTest() override
    {
        YingNuoLaserCtrl::SetPauseForTests(nullptr);
        unsetenv("KVT_COM_PORTS");
    }
    ScriptedSource m_source;
    std::atomic<long long> m_nPausedMs{0};
};

TEST_P(MarkingLaserFrameTest, TheSourcePowersOnAndOffWithTheProgram)
{
    const tagLaserGate& gate = GetParam();
    // The power-on runs beside the window; the status bar tells its end.
    CLaserSourceStart* start = m_frame->m_pLaserStart.get();
    ASSERT_EQ(start != nullptr, !gate.atStart.empty());
    if (start) {
        const CString on = CLang::Instance()->GetString(L"IDS_LASER_SOURCE_ON");
        EXPECT_TRUE(Pump([&] { return m_frame->m_wndStatusBar.GetPaneText(0) == on; }));
        EXPECT_EQ(start->GetState(), CLaserSourceStart::STATE_ON);
    }
    EXPECT_EQ(gate.atStart, m_source.Lines());
    const size_t started = m_source.Lines().size();
    m_mgr = nullptr;
    EndFrameTest(m_app, m_frame);
    const std::vector<std::string> all = m_source.Lines();
    EXPECT_EQ(gate.atExit, std::vector<std::string>(all.begin() + long(started), all.end()));
    EXPECT_EQ(gate.enable != 0, m_nPausedMs >= 20000) << "the power-off's 20 s, not waited";
}

// A frame whose card's set drives a laser source on a pseudo-terminal.
class LaserSourceFrameTest : public MarkingFrameTest {
protected:
    LaserSourceFrameTest()
    {
        setenv("KVT_COM_PORTS", ("1=" + m_source.m_device).c_str(), 1);
        YingNuoLaserCtrl::SetPauseForTests([](int) {});
        m_strZdcExtra = "LASER_CTRL=1\r\nLASER_HOLD=0\r\nLASER_PORT=0\r\n";
    }
    ~LaserSourceFrameTest() override
    {
        YingNuoLaserCtrl::SetPauseForTests(nullptr);
        unsetenv("KVT_COM_PORTS");
    }
    ScriptedSource m_source;
};

// A silent source keeps the power-on waiting for its replies for many
// seconds: the window is made and answers meanwhile, the status bar says the
// source is being switched on, and closing the window gives the wait up.
class MarkingSilentLaserFrameTest : public LaserSourceFrameTest {
protected:
    MarkingSilentLaserFrameTest() { m_source.Override("?OKK", ""); }
};

TEST_F(MarkingSilentLaserFrameTest, TheWindowAnswersWhileTheSourceIsSilent)
{
    ASSERT_NE(m_frame->m_pLaserStart, nullptr);
    EXPECT_EQ(m_frame->m_pLaserStart->GetState(), CLaserSourceStart::STATE_STARTING);
    const CString starting = CLang::Instance()->GetString(L"IDS_LASER_SOURCE_STARTING");
    EXPECT_TRUE(Pump([&] { return m_frame->m_wndStatusBar.GetPaneText(0) == starting; }));
    EXPECT_EQ(m_frame->m_pLaserStart->GetState(), CLaserSourceStart::STATE_STARTING);
    // The source speaks again for the power-off at exit.
    m_source.Override("?OKK", "OK\r\n");
    m_mgr = nullptr;
    EndFrameTest(m_app, m_frame);
    const std::vector<std::string> lines = m_source.Lines();
    EXPECT_EQ(std::vector<std::string>(lines.end() - long(kLaserOff.size()), lines.end()), kLaserOff);
}

// The exit powers off the source the start powered on, also when the card
// picked in the pane since has a set that drives no source.
class MarkingLaserPickFrameTest : public LaserSourceFrameTest {
protected:
    MarkingLaserPickFrameTest()
    {
        m_nCards = 2;
        m_strSecondSet = "LASER_CTRL=0\r\n";
    }
};

TEST_F(MarkingLaserPickFrameTest, TheSourceOnAtStartIsOffAfterAnotherCardWasPicked)
{
    ASSERT_NE(m_frame->m_pLaserStart, nullptr);
    ASSERT_TRUE(Pump([&] { return m_frame->m_pLaserStart->GetState() == CLaserSourceStart::STATE_ON; }));
    const size_t started = m_source.Lines().size();
    CMarkAdaptor* second = m_mgr->GetAdaptorById(L"SIMCARD02");
    ASSERT_NE(second, nullptr);
    tagDevPar par;
    ASSERT_TRUE(second->GetDevPar(par));
    par.strZdcParName = L"Fiber2";
    ASSERT_TRUE(second->SetDevPar(par));
    CDlgMarkMcd* dlg = m_frame->GetMarkMcdDlg();
    auto* list = static_cast<CListBox*>(dlg->GetDlgItem(IDC_MCD_DEVLIST));
    ASSERT_NE(list, nullptr);
    list->SetCurSel(1);
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_MCD_DEVLIST, LBN_SELCHANGE), 0);
    ASSERT_EQ(m_frame->GetCurDevID(), CString(L"SIMCARD02"));
    m_mgr = nullptr;
    EndFrameTest(m_app, m_frame);
    const std::vector<std::string> all = m_source.Lines();
    EXPECT_EQ(std::vector<std::string>(all.begin() + long(started), all.end()), LaserLines({kLaserHello, kLaserOff}));
}

INSTANTIATE_TEST_SUITE_P(
    Gates, MarkingLaserFrameTest,
    ::testing::Values(tagLaserGate{1, 0, LaserLines({kLaserHello, kLaserOn}), LaserLines({kLaserHello, kLaserOff})},
                      tagLaserGate{1, 1, {}, LaserLines({kLaserHello, kLaserOff})}, tagLaserGate{0, 0, {}, {}}));

}  // namespace
// Each special mark opens its dialog on the current card and notes its code
// for the view's repeat command; the rotary split mark sets every card's
// count aside first.
TEST_F(MarkingFrameTest, SpecialMarksOpenTheirDialogsAndNoteTheirRepeatCodes)
{
    auto* doc = NewDrawing(RUNTIME_CLASS(COrvCADView));
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(Pump([&] { return m_frame->GetActiveDoc() == doc; }));
    auto* view = dynamic_cast<COrvCADView*>(m_frame->GetActiveView());
    ASSERT_NE(view, nullptr);
    // Something a start input would mark; nothing to save first.
    doc->AddShape(std::make_unique<CRectangle>(Gdiplus::RectF(0.0f, 10.0f, 20.0f, 10.0f)));
    doc->SetModifiedFlag(FALSE);
    m_doc->SetModifiedFlag(FALSE);
    const struct {
        UINT id;
        int code;
        UINT dialog;
    } rows[] = {
        {ID_MARK_ROTATE, 23, IDD_DLG_ROTANGLEMARK}, {ID_MARK_EXTAXIS, 24, IDD_DLG_ROTSPLITMARK},
        {ID_MARK_TEXT, 25, IDD_DLG_ROTTEXTMARK},    {ID_MARK_RING, 26, IDD_DLG_ROTRINGMARK},
        {ID_MARK_CUT, 28, IDD_DLG_BLOCKMARK},       {ID_MARK_SUPER_RULER, 29, IDD_DLG_SUPRULER},
        {ID_MARK_PROJECT, 31, IDD_DLG_PROJECTMARK}, {ID_MARK_MOVE, 27, CDlgMoveMark::IDD},
    };
    UINT opened = 0;
    // While a dialog is open a start input marks nothing, and a card
    // plugged in meanwhile does not turn input marks back on.
    int enabledOpen = -1, enabledAfterArrival = -1;
    bool inputMarked = false;
    const std::wstring usb = L"usb#9-9";
    kvt::ModalDialogHook prev = kvt::SetModalDialogHook([&](CDialog* d) {
        opened = d->GetTemplateID();
        enabledOpen = m_frame->m_bIoMarkEnable;
        m_frame->SendMessage(WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(usb.c_str()));
        enabledAfterArrival = m_frame->m_bIoMarkEnable;
        m_card->SetInPorts(kStart);
        inputMarked = Pump([&] { return Marks() > 0; }, 400);
        m_card->SetInPorts(0);
    });
    const auto restore = qScopeGuard([&] { kvt::SetModalDialogHook(prev); });
    auto marked = std::async(std::launch::async, [&] { return m_mgr->markByDevId(m_id); });
    ASSERT_TRUE(Pump([&] { return marked.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    ASSERT_TRUE(marked.get());
    ASSERT_GT(Marks(), 0);
    for (const auto& r : rows) {
        opened = 0;
        view->m_nLastCmdKind = 1;
        m_frame->SendMessage(WM_COMMAND, r.id, 0);
        EXPECT_EQ(opened, r.dialog) << r.id;
        EXPECT_EQ(view->m_nLastCmdKind, r.code) << r.id;
        EXPECT_EQ(FindRepeatCommand(r.code)->nId, r.id);
        EXPECT_EQ(Marks(), 0) << r.id;
        EXPECT_EQ(enabledOpen, 0) << r.id;
        EXPECT_EQ(enabledAfterArrival, 0) << r.id;
        EXPECT_FALSE(inputMarked) << r.id << ": the start input marked";
        EXPECT_EQ(m_frame->m_bIoMarkEnable, 1) << r.id << ": on again once the dialog closed";
    }
    ASSERT_TRUE(m_frame->WaitDeviceChanges(5000));
}

// The red light runs while the IO monitor is in front: a mark command
// leaves it running and marks nothing, as the operator watches the inputs.
TEST_F(MarkingFrameTest, AMarkCommandBehindTheIoMonitorLeavesTheRedLightRunning)
{
    m_frame->ShowWindow(SW_SHOW);
    m_frame->SendMessage(WM_COMMAND, ID_MULTI_REDLIGHT, 0);
    auto redLight = [&] {
        CMarkAdaptor* ad = m_mgr->GetAdaptorById(m_id);
        CMarker* marker = ad ? ad->m_pMarker.load() : nullptr;
        const tagMarkJobInfo* job = marker && marker->IsBusy() ? marker->GetCurJob() : nullptr;
        return job && job->nRedLight;
    };
    ASSERT_TRUE(Pump(redLight, 5000, 0));
    m_frame->SendMessage(WM_COMMAND, ID_VIEW_IOSTATE, 0);
    CDlgIOState* io = m_frame->GetIOStateDlg();
    ASSERT_NE(io, nullptr);
    io->SetForegroundWindow();
    ASSERT_TRUE(Pump([&] { return kvt::GetForegroundWindow() == io; }, 2000, 0));
    m_frame->SendMessage(WM_COMMAND, ID_LASER_MARK, 0);
    EXPECT_FALSE(Pump([&] { return Marks() > 0 || !redLight(); }, 300, 0));
    // In front of the frame itself the command marks.
    m_frame->SetForegroundWindow();
    ASSERT_TRUE(Pump([&] { return kvt::GetForegroundWindow() == m_frame.get(); }, 2000, 0));
    m_frame->SendMessage(WM_COMMAND, ID_LASER_MARK, 0);
    EXPECT_TRUE(Pump([&] { return Marks() == 1; }));
}

// The marking parameters open only from the frame itself, and a press held
// in the drawing is released first.
TEST_F(MarkingFrameTest, TheMarkParametersOpenOnlyFromTheFrameAfterAHeldPress)
{
    auto* doc = NewDrawing(RUNTIME_CLASS(COrvCADView));
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(Pump([&] { return m_frame->GetActiveDoc() == doc; }));
    auto* view = dynamic_cast<COrvCADView*>(m_frame->GetActiveView());
    ASSERT_NE(view, nullptr);
    UINT opened = 0;
    int busyOpen = -1;
    kvt::ModalDialogHook prev = kvt::SetModalDialogHook([&](CDialog* d) {
        opened = d->GetTemplateID();
        busyOpen = view->m_bBusy;
    });
    const auto restore = qScopeGuard([&] { kvt::SetModalDialogHook(prev); });
    m_frame->ShowWindow(SW_SHOW);
    m_frame->SendMessage(WM_COMMAND, ID_VIEW_IOSTATE, 0);
    CDlgIOState* io = m_frame->GetIOStateDlg();
    ASSERT_NE(io, nullptr);
    io->SetForegroundWindow();
    ASSERT_TRUE(Pump([&] { return kvt::GetForegroundWindow() == io; }, 2000, 0));
    m_frame->SendMessage(WM_COMMAND, ID_MARK_PARAM, 0);
    EXPECT_EQ(opened, 0u) << "opened behind the IO monitor";
    m_frame->SetForegroundWindow();
    ASSERT_TRUE(Pump([&] { return kvt::GetForegroundWindow() == m_frame.get(); }, 2000, 0));
    view->OnLButtonDown(MK_LBUTTON, CPoint(40, 40));
    ASSERT_GT(view->m_bBusy, 0);
    m_frame->SendMessage(WM_COMMAND, ID_MARK_PARAM, 0);
    EXPECT_EQ(opened, UINT(IDD_DLG_ZDCPAR));
    EXPECT_EQ(busyOpen, 0) << "the press was still held";
}

// Another window's modal dialog in front holds the multi-card mark and red light back.
TEST_F(MarkingFrameTest, AModalDialogInFrontHoldsTheMultiCardCommandsBack)
{
    m_frame->ShowWindow(SW_SHOW);
    m_frame->GetMarkMcdDlg()->m_nMultiCardMode = 1;
    bool front = false;
    kvt::ModalDialogHook prev = kvt::SetModalDialogHook([&](CDialog* d) {
        d->SetForegroundWindow();
        front = Pump([&] { return kvt::GetForegroundWindow() == d; }, 2000, 0);
        m_frame->SendMessage(WM_COMMAND, ID_MULTI_MARK, 0);
        m_frame->SendMessage(WM_COMMAND, ID_MULTI_REDLIGHT, 0);
        Pump([] { return false; }, 200);
    });
    {
        const auto restore = qScopeGuard([&] { kvt::SetModalDialogHook(prev); });
        constexpr UINT kTestDialog = 39901;
        kvt::RegisterDialogTemplate(kTestDialog, kvt::DialogTemplate{L"", 200, 100, {}});
        CDialog dlg(kTestDialog, m_frame.get());
        dlg.DoModal();
    }
    ASSERT_TRUE(front);
    EXPECT_EQ(Marks(), 0);
    EXPECT_EQ(m_frame->GetCurDevWorkState(), 0);
    m_frame->SetForegroundWindow();
    ASSERT_TRUE(Pump([&] { return kvt::GetForegroundWindow() == m_frame.get(); }, 2000, 0));
    m_frame->SendMessage(WM_COMMAND, ID_MULTI_MARK, 0);
    EXPECT_TRUE(Pump([&] { return Marks() == 1; }));
}

// The service's stop tells the marking pane that its card is gone: the
// card's mark ends and the pane says why.
TEST_F(MarkingFrameTest, TheServiceStoppingTellsTheMarkingPaneItsCardIsLost)
{
    m_frame->SendMessage(WM_GLOBAL_SHORTCUT, 2, 0);
    tagMarkerState state;
    auto stateIs = [&](int s) { return m_mgr->GetMarkState(m_id, state) && state.nState == s; };
    ASSERT_TRUE(Pump([&] { return stateIs(MARK_STATE_MARKING); }, 5000, 0));
    m_frame->SendMessage(WM_UDP_DEVICE_CHANGED, 0, 0);
    CString status;
    m_frame->GetMarkMcdDlg()->GetDlgItemText(IDC_MCD_STATUS, status);
    EXPECT_EQ(status, CLang::Instance()->GetString(L"IDS_MCD_DEVICE_LOST"));
    EXPECT_TRUE(Pump([&] { return stateIs(MARK_STATE_CANCELLED); }, 2000, 0));
    ASSERT_TRUE(m_frame->WaitDeviceChanges(5000));
}

// The path preview shows the object panes again when it ends.
TEST_F(MarkingFrameTest, ThePreviewEndsWithTheObjectPanesShown)
{
    auto* doc = NewDrawing(RUNTIME_CLASS(COrvCADView));
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(Pump([&] { return m_frame->GetActiveDoc() == doc; }));
    for (CBasePane* pane :
         {static_cast<CBasePane*>(&m_frame->m_paneObjList), static_cast<CBasePane*>(&m_frame->m_paneObjProp),
          static_cast<CBasePane*>(&m_frame->m_paneMarkOpr)})
        m_frame->ShowPane(pane, FALSE, FALSE, FALSE);
    m_frame->OnTrackPreview();
    EXPECT_TRUE(m_frame->m_paneObjList.IsVisible());
    EXPECT_TRUE(m_frame->m_paneObjProp.IsVisible());
    EXPECT_TRUE(m_frame->m_paneMarkOpr.IsVisible());
}

// Switched off, the IO monitor lets a held stop input be; switched on it stops the mark.
TEST_F(MarkingFrameTest, TheIoMonitorCanBeSwitchedOffAndOn)
{
    m_frame->DisableIOStop();
    Pump([] { return false; }, 100, 0);  // a pass begun before ends
    m_frame->SendMessage(WM_GLOBAL_SHORTCUT, 2, 0);
    tagMarkerState state;
    auto stateIs = [&](int s) { return m_mgr->GetMarkState(m_id, state) && state.nState == s; };
    ASSERT_TRUE(Pump([&] { return stateIs(MARK_STATE_MARKING); }, 5000, 0));
    m_card->SetInPorts(kStop);
    EXPECT_FALSE(Pump([&] { return !stateIs(MARK_STATE_MARKING); }, 300, 0));
    m_frame->EnableIOStop();
    EXPECT_TRUE(Pump([&] { return stateIs(MARK_STATE_CANCELLED); }, 2000, 0));
    m_card->SetInPorts(0);
}

// While a card takes factory commands (a reconfiguration restarts its logic)
// its inputs and laser lines say nothing: the IO monitor and the laser alarm
// are off for each exchange and on again after it, also when the card
// refuses it, as the firmware dialog's buttons drive them.
TEST_F(MarkingFrameTest, FactoryExchangesHoldTheIoMonitorAndLaserAlarmOff)
{
    std::vector<std::pair<int, int>> during;  // IO monitor, laser alarm
    bool refuse = false;
    m_card->SetFactoryWatch([&](WORD) {
        during.emplace_back(m_frame->m_bIOStopEnable.load(), m_frame->m_bLaserAlarmEnable.load());
        return !refuse;
    });
    bool driven = false;
    kvt::ModalDialogHook prev = kvt::SetModalDialogHook([&](CDialog* d) {
        auto* dlg = dynamic_cast<CDlgUpdateFpga*>(d);
        ASSERT_NE(dlg, nullptr);
        for (bool r : {false, true}) {
            refuse = r;
            during.clear();
            dlg->SetDlgItemText(IDC_FPGA_STATUS_LINE, L"");
            for (int button : {IDC_FPGA_RECONFIG, IDC_FPGA_READ_STATUS})
                dlg->SendMessage(WM_COMMAND, button, 0);
            EXPECT_EQ(during, (std::vector<std::pair<int, int>>(2, {0, 0}))) << "refused " << r;
            EXPECT_EQ(m_frame->m_bIOStopEnable.load(), 1) << "refused " << r;
            EXPECT_EQ(m_frame->m_bLaserAlarmEnable.load(), 1) << "refused " << r;
            CString line;
            dlg->GetDlgItemText(IDC_FPGA_STATUS_LINE, line);
            EXPECT_EQ(line.IsEmpty(), !r) << "a refusal is told";
        }
        driven = true;
        dlg->SendMessage(WM_COMMAND, IDOK, 0);
    });
    {
        CDlgUpdateFpga dlg(*m_mgr, m_frame.get());
        dlg.DoModal();
    }
    kvt::SetModalDialogHook(prev);
    m_card->SetFactoryWatch({});
    EXPECT_TRUE(driven);
}

// Nine-point calibration with a drawing never saved calibrates the current
// card's set; OK gives the set its correction and keeps it in the file.
TEST_F(MarkingFrameTest, NinePointCalibrationOfAnUnsavedDrawingTakesTheCardsSet)
{
    auto* doc = NewDrawing(RUNTIME_CLASS(COrvCADView));
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(Pump([&] { return m_frame->GetActiveDoc() == doc; }));
    CString name;
    kvt::ModalDialogHook prev = kvt::SetModalDialogHook([&](CDialog* d) {
        auto* cal = dynamic_cast<CDlgCalLsm*>(d);
        ASSERT_NE(cal, nullptr);
        name = cal->m_zdc.strName;
        d->GetDlgItem(IDC_CAL_X0 + 2)->SetWindowText(L"40.2");  // the top right cross a little off
        static_cast<CButton*>(d->GetDlgItem(IDOK))->Click();
    });
    m_frame->SendMessage(WM_COMMAND, ID_CALIB_NINE, 0);
    kvt::SetModalDialogHook(prev);
    EXPECT_EQ(name, CString(L"Fiber"));
    tagZdcPar set;
    ASSERT_TRUE(m_mgr->CopyZdcParByDev(m_id, set));
    EXPECT_EQ(set.calib.nEnable, 1);
    EXPECT_NEAR(set.calib.dMeasured[2][0], 40.2, 1e-9);
    std::ifstream f(m_folder->Dir() / "config" / "ZdcPar.cfg");
    const std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("CALIB_ENABLE=1"), std::string::npos);

    // A frame made again over a program folder whose set holds no correction
    // (the fixture's own once more) marks without the one measured here.
    TearDown();
    ASSERT_NO_FATAL_FAILURE(SetUp());
    ASSERT_TRUE(m_mgr->CopyZdcParByDev(m_id, set));
    EXPECT_EQ(set.calib.nEnable, 0);
    EXPECT_EQ(set.nDoorIn, 3) << "what the file holds is read";
}

// The frame's operations that the marking libraries call: document states for
// the active drawing or all, the lists of shapes in marking order, cards
// holding several drawings, the count field, the SPI mode's binding check.
TEST_F(MarkingFrameTest, TheFramesMarkingOperationsServeTheMarkingLibraries)
{
    CBaseShape* first = m_doc->GetShapeVector().front();
    auto far = std::make_unique<CRectangle>(Gdiplus::RectF(200.0f, 10.0f, 20.0f, 10.0f));
    auto near = std::make_unique<CRectangle>(Gdiplus::RectF(30.0f, 10.0f, 20.0f, 10.0f));
    CBaseShape* farShape = far.get();
    CBaseShape* nearShape = near.get();
    m_doc->AddShape(std::move(far));
    m_doc->AddShape(std::move(near));
    std::vector<tagDevDocs> list;
    ASSERT_EQ(1, m_frame->GetOrderedShapeList(m_doc->m_nDocID, &list, false));
    ASSERT_EQ(1u, list[0].vecDocShapes.size());
    EXPECT_EQ(list[0].vecDocShapes[0].vecShapes, (std::vector<CBaseShape*>{first, nearShape, farShape}))
        << "nearest first";
    EXPECT_FALSE(m_frame->HasMultiDocDevice(list));
    list[0].vecDocShapes.push_back(list[0].vecDocShapes[0]);
    EXPECT_TRUE(m_frame->HasMultiDocDevice(list));

    auto* other = NewDrawing(RUNTIME_CLASS(COrvCADView));
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(Pump([&] { return m_frame->GetActiveDoc() == other; }));
    m_frame->SetDocsState(7, TRUE);
    EXPECT_EQ(7, other->m_nDocState);
    EXPECT_NE(7, m_doc->m_nDocState) << "the active drawing only";
    m_frame->SetDocsState(3, FALSE);
    EXPECT_EQ(3, other->m_nDocState);
    EXPECT_EQ(3, m_doc->m_nDocState);

    m_frame->GetMarkMcdDlg()->SetDlgItemText(IDC_MCD_COUNT, L"12");
    EXPECT_EQ(12, m_frame->GetMarkMcdEditValue());

    other->OnCloseDocument();
    m_doc->OnCloseDocument();
    m_doc = nullptr;
    ASSERT_TRUE(Pump([&] { return m_frame->GetActiveDoc() == nullptr; }));
    const size_t told = m_boxes.size();
    m_frame->SetDocDeviceSPIMode(1);
    EXPECT_EQ(told + 1, m_boxes.size()) << "without a drawing the mode is refused with a message";
}
