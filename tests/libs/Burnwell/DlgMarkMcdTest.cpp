#include <gtest/gtest.h>

#include <QLabel>
#include <filesystem>
#include <fstream>

#include <future>
#include <thread>

#include "BurnwellIds.h"
#include "Button.h"
#include "DlgMarkMcd.h"
#include "DlgMarkMgr.h"
#include "DlgMarkMulStatus.h"
#include "DlgMarkStatus.h"
#include "DlgZdcPar.h"
#include "Kernel.h"
#include "Lang.h"
#include "ListBox.h"
#include "MarkClock.h"
#include "MarkTestEnv.h"
#include "Messages.h"
#include "MsgBox.h"
#include "SimCard.h"
#include "UiTextSource.h"
#include "UiThread.h"
#include "WinApp.h"

namespace {

class DlgMarkMcdTest : public MarkTestEnv {
protected:
    void SetUp() override
    {
        MarkTestEnv::SetUp();
        kvt::EnsureApplication();
        WriteSim(2);
        m_mgr = std::make_unique<CMarkMgr>();
        int connected = 0;
        ASSERT_EQ(m_mgr->InitDevices(connected), 2);
        m_ids = {m_mgr->GetAllDevices()[0].strDevID, m_mgr->GetAllDevices()[1].strDevID};
        m_shape.paths = {Square(0, 0, 10, 0)};
        for (const CString& id : m_ids) {
            ASSERT_NE(m_mgr->AssocDocToDev(L"/d/a.qdx", id), 0);
            CMarkAdaptor* ad = m_mgr->GetAdaptorById(id);
            std::lock_guard<std::mutex> lock(ad->m_mtxDoc);
            ad->m_vecDocShape[0].vecShapes = {m_shape.Ptr()};
        }
        // As the frame's pane does: the dialog first, the manager after.
        m_dlg = std::make_unique<CDlgMarkMcd>();
        ASSERT_TRUE(m_dlg->Create(IDD_DLG_MARKMCD, nullptr));
        m_dlg->SetMarkMgr(m_mgr.get());
    }
    void TearDown() override
    {
        m_dlg.reset();
        m_mgr.reset();
        MarkTestEnv::TearDown();
    }

    int State(const CString& id)
    {
        tagMarkerState st;
        m_mgr->GetMarkState(id, st);
        return st.nState;
    }
    bool RedLight(const CString& id)
    {
        CMarker* m = m_mgr->GetAdaptorById(id)->m_pMarker;
        return m->IsBusy() && m->GetCurJob()->nRedLight != 0;
    }
    // Keeps the UI going (timers, posted messages) until pred holds.
    static bool Pump(const std::function<bool()>& pred, DWORD ms = 5000)
    {
        return kvt::WaitWhilePumping(pred, ms) == WAIT_OBJECT_0;
    }
    // Runs the clock on until the card is idle.
    bool Finish(const CString& id)
    {
        return Pump([&] {
            CMarkClock::Advance(20);
            return !m_mgr->GetAdaptorById(id)->m_pMarker.load()->IsBusy();
        });
    }
    CButton* Button(int id) { return static_cast<CButton*>(m_dlg->GetDlgItem(id)); }

    std::unique_ptr<CMarkMgr> m_mgr;
    std::unique_ptr<CDlgMarkMcd> m_dlg;
    std::vector<CString> m_ids;
    FakeShape m_shape;
};

TEST_F(DlgMarkMcdTest, DeviceListFollowsTheManagerFromAnyThread)
{
    CListBox* list = static_cast<CListBox*>(m_dlg->GetDlgItem(IDC_MCD_DEVLIST));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCount(), 2);
    EXPECT_EQ(m_dlg->GetCurDevID(), m_ids[0]);
    list->SetCurSel(1);
    m_dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_MCD_DEVLIST, LBN_SELCHANGE), 0);
    EXPECT_EQ(m_dlg->GetCurDevID(), m_ids[1]);

    WriteSim(3);
    ASSERT_EQ(m_mgr->ReInitDevices(L"x", true, MARK_DEV_USB, nullptr), 3);
    std::atomic<bool> done{false};
    std::thread worker([&] {
        m_dlg->ResetDeviceList();  // from the device-change worker
        done = true;
    });
    EXPECT_TRUE(Pump([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(list->GetCount(), 3);
    EXPECT_EQ(m_dlg->GetCurDevID(), m_ids[1]);  // the selection stays on its card
}

TEST_F(DlgMarkMcdTest, MarkButtonMarksTheCurrentCardAndTheStatusFollows)
{
    int prepared = 0;
    m_dlg->SetPrepareShapes([&](const CString& id) {
        EXPECT_EQ(id, m_ids[0]);
        ++prepared;
    });
    Button(IDC_MCD_MARK)->Click();
    EXPECT_EQ(prepared, 1);
    EXPECT_TRUE(Pump([&] { return State(m_ids[0]) == MARK_STATE_MARKING; }));
    EXPECT_EQ(State(m_ids[1]), MARK_STATE_INVALID);
    ASSERT_TRUE(Finish(m_ids[0]));
    EXPECT_EQ(State(m_ids[0]), MARK_STATE_FINISHED);
    EXPECT_TRUE(Pump([&] {
        CString count;
        m_dlg->GetDlgItemText(IDC_MCD_COUNT, count);
        return count == L"1";
    }));
    // The state, and how long the mark took.
    CString status;
    m_dlg->GetDlgItemText(IDC_MCD_STATUS, status);
    const CString finished = kvt::UiText(L"IDS_MCD_FINISHED");
    EXPECT_EQ(status.Left(finished.GetLength()), finished) << status.GetString();
    EXPECT_NE(status.Find(L"0:0"), -1) << status.GetString();
}

// A job the dialog did not give (a host's, an IO input's) shows in the
// status line, and so does its end, also after the line went quiet over an
// idle card.
TEST_F(DlgMarkMcdTest, StatusFollowsAJobGivenElsewhereAfterAQuietSpell)
{
    Pump([] { return false; }, 1000);
    tagMarkCtlData red;
    red.nRedLight = 1;
    tagZdcPar zdc;
    tagPenPar pen;
    ASSERT_TRUE(m_mgr->MarkManyShape(m_ids[0], {m_shape.Ptr()}, {pen}, zdc, red));
    CString status;
    const auto shows = [&](const wchar_t* key) {
        const CString want = kvt::UiText(key);
        return Pump([&] {
            m_dlg->GetDlgItemText(IDC_MCD_STATUS, status);
            return status.Left(want.GetLength()) == want;
        });
    };
    EXPECT_TRUE(shows(L"IDS_MCD_REDLIGHT")) << status.GetString();
    ASSERT_TRUE(m_mgr->StopMark(L"", 1));
    EXPECT_TRUE(shows(L"IDS_MCD_STOPPED")) << status.GetString();
}

// A simulated card asked to record its passes into a folder that is not
// there says so in the status line, and stops saying it once it can write.
TEST_F(DlgMarkMcdTest, StatusSaysWhenTheSimulatedCardsRecordIsNotWritten)
{
    const std::string folder = Folder() + "/no-such-folder";
    m_mgr->GetSimCard(m_ids[0])->SetSvgFolder(CString(folder.c_str()));
    CString note;
    note.Format(kvt::UiText(L"IDS_SIM_SVG_NO_FOLDER").GetString(), CString(folder.c_str()).GetString());
    const CString finished = kvt::UiText(L"IDS_MCD_FINISHED");
    // Marks once, then waits for a finished status line with or without the note.
    auto markUntil = [&](bool withNote) {
        Button(IDC_MCD_MARK)->Click();
        EXPECT_TRUE(Finish(m_ids[0]));
        CString status;
        const bool seen = Pump([&] {
            m_dlg->GetDlgItemText(IDC_MCD_STATUS, status);
            return status.Left(finished.GetLength()) == finished && (status.Find(note) != -1) == withNote;
        });
        EXPECT_TRUE(seen) << status.GetString();
    };
    markUntil(true);
    std::filesystem::create_directories(folder);
    markUntil(false);
}

TEST_F(DlgMarkMcdTest, RedLightShowsTheStatusWindowWhichEndsItOrMarks)
{
    m_dlg->PostMessage(WM_COMMAND, ID_MCD_REDLIGHT, 0);  // as the IO thread does
    ASSERT_TRUE(Pump([&] { return RedLight(m_ids[0]); }));
    CDlgMarkStatus* status = m_dlg->GetMarkStatusWnd();
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->IsKindOf(RUNTIME_CLASS(CDlgMarkStatus)));
    EXPECT_EQ(status->GetWindowTextString(), kvt::UiText(L"IDS_MARKSTATUS_TITLE"));
    EXPECT_TRUE(status->IsWindowVisible());

    status->SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(m_dlg->GetMarkStatusWnd(), nullptr);
    ASSERT_TRUE(Pump([&] { return State(m_ids[0]) == MARK_STATE_CANCELLED; }));

    // OK: the red light ends and the mark follows.
    m_dlg->OnBnClickedMultiRedlight();
    ASSERT_TRUE(Pump([&] { return RedLight(m_ids[0]); }));
    m_dlg->GetMarkStatusWnd()->SendMessage(WM_COMMAND, IDOK, 0);
    // One look at the card: two (busy, then not red) could see the red light
    // busy and then ended, before the mark was given.
    ASSERT_TRUE(Pump([&] {
        CMarkClock::Advance(1);
        CMarker* m = m_mgr->GetAdaptorById(m_ids[0])->m_pMarker;
        return m->IsBusy() && m->GetCurJob()->nRedLight == 0;
    }));
    ASSERT_TRUE(Finish(m_ids[0]));
    EXPECT_EQ(m_mgr->GetMarkCount(m_ids[0]), 1);
}

// No document bound, or only documents without shapes: the mark is refused
// with the language table's message, nothing runs and nothing is counted.
TEST_F(DlgMarkMcdTest, MarkWithNothingToMarkIsRefusedAndCountsNothing)
{
    struct Case {
        const char* what;
        bool keepDocument;
        int multi;
    } cases[] = {
        {"no document", false, 0},
        {"an empty document", true, 0},
        {"no document, all cards", false, 1},
        {"empty documents, all cards", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const CString& id : m_ids) {
            CMarkAdaptor* ad = m_mgr->GetAdaptorById(id);
            std::lock_guard<std::mutex> lock(ad->m_mtxDoc);
            if (c.keepDocument)
                ad->m_vecDocShape[0].vecShapes.clear();
            else
                ad->m_vecDocShape.clear();
        }
        m_dlg->m_nMultiCardMode = c.multi;
        m_dlg->SetDlgItemText(IDC_MCD_STATUS, L"");
        EXPECT_FALSE(m_dlg->OnBnClickedButtonMark(true));
        Button(IDC_MCD_MARK)->Click();
        CString status;
        m_dlg->GetDlgItemText(IDC_MCD_STATUS, status);
        EXPECT_EQ(status, CLang::Instance()->GetString(L"IDS_MARK_NOTHING"));
        for (const CString& id : m_ids) {
            EXPECT_EQ(State(id), MARK_STATE_INVALID);
            EXPECT_EQ(m_mgr->GetMarkCount(id), 0);
        }
        EXPECT_EQ(m_dlg->m_pDlgMulStatus, nullptr);
    }
}

// The text of key in a language file of the source tree.
QString LangText(const char* file, const std::string& key)
{
    std::ifstream in(std::string(qgetenv("KVT_SOURCE_DIR").constData()) + "/dist/lang/" + file);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + "=", 0) == 0)
            return QString::fromStdString(line.substr(key.size() + 1));
    return QString();
}

// The pane's longest refusals, in either language, show whole in its
// status line (wrapped, not cut off at its top and bottom).
TEST_F(DlgMarkMcdTest, TheLongestStatusesFitTheStatusLine)
{
    auto* label = qobject_cast<QLabel*>(m_dlg->GetDlgItem(IDC_MCD_STATUS)->GetWidget());
    ASSERT_NE(nullptr, label);
    for (const char* file : {"lang_en.ini", "lang_chs.ini"})
        for (const char* key : {"IDS_MARK_NOTHING", "IDS_NOTHING_TO_MARK"}) {
            const QString text = LangText(file, key);
            ASSERT_FALSE(text.isEmpty()) << file << " " << key;
            label->setText(text);
            const int needed = label->wordWrap() ? label->heightForWidth(label->width())
                                                 : label->fontMetrics().horizontalAdvance(text);
            EXPECT_LE(needed, label->wordWrap() ? label->height() : label->width()) << file << " " << key;
        }
}

// Stop in the pane ends the red light and closes its status window, so the
// two never tell different states.
TEST_F(DlgMarkMcdTest, StopInThePaneAlsoEndsTheRedLightStatusWindow)
{
    Button(IDC_MCD_REDLIGHT)->Click();
    ASSERT_TRUE(Pump([&] { return RedLight(m_ids[0]); }));
    ASSERT_NE(m_dlg->GetMarkStatusWnd(), nullptr);
    Button(IDC_MCD_STOP)->Click();
    EXPECT_EQ(m_dlg->GetMarkStatusWnd(), nullptr);
    ASSERT_TRUE(Pump([&] { return !RedLight(m_ids[0]); }));
    CString status;
    m_dlg->GetDlgItemText(IDC_MCD_STATUS, status);
    EXPECT_NE(status, CString(L"Red light"));

    // A stop of another card leaves the current card's window alone.
    Button(IDC_MCD_REDLIGHT)->Click();
    ASSERT_TRUE(Pump([&] { return RedLight(m_ids[0]); }));
    m_dlg->StopMark(m_ids[1], L"", 0);
    EXPECT_NE(m_dlg->GetMarkStatusWnd(), nullptr);
    EXPECT_TRUE(RedLight(m_ids[0]));
    m_dlg->StopMark(nullptr, L"", 0);
    EXPECT_EQ(m_dlg->GetMarkStatusWnd(), nullptr);
}

TEST_F(DlgMarkMcdTest, StopMarkReleasesABlockedMark)
{
    auto blocked = std::async(std::launch::async, [&] { return m_mgr->markByDevId(m_ids[1]); });
    ASSERT_TRUE(Pump([&] { return State(m_ids[1]) == MARK_STATE_MARKING; }));
    m_dlg->StopMark(nullptr, L"", 0);
    EXPECT_EQ(blocked.get(), FALSE);
    EXPECT_EQ(State(m_ids[1]), MARK_STATE_CANCELLED);
}

TEST_F(DlgMarkMcdTest, MultiCardMarkShowsTheTaskWindow)
{
    Button(IDC_MCD_MULTI)->Click();
    EXPECT_EQ(m_dlg->m_nMultiCardMode, 1);
    ASSERT_TRUE(m_dlg->OnBnClickedButtonMark(true));
    ASSERT_NE(m_dlg->m_pDlgMulStatus, nullptr);
    CListBox* tasks = static_cast<CListBox*>(m_dlg->m_pDlgMulStatus->GetDlgItem(IDC_MULSTATUS_LIST));
    ASSERT_NE(tasks, nullptr);
    EXPECT_EQ(tasks->GetCount(), 2);
    ASSERT_TRUE(Finish(m_ids[0]));
    ASSERT_TRUE(Finish(m_ids[1]));
    m_dlg->m_pDlgMulStatus->UpdateTaskList();
    CString row;
    tasks->GetText(1, row);
    EXPECT_NE(row.Find(kvt::UiText(L"IDS_MCD_FINISHED")), -1) << row.GetString();
    m_dlg->m_pDlgMulStatus->OnClose();
    EXPECT_EQ(m_dlg->m_pDlgMulStatus, nullptr);
}

TEST_F(DlgMarkMcdTest, AutoRedLightThreadRunsUntilEnded)
{
    m_dlg->SetAutoRedLight(1);
    ASSERT_NE(m_dlg->m_hAutoRedLightThread, nullptr);
    EXPECT_EQ(m_dlg->m_nAutoRedLightRunning.load(), 1);
    ASSERT_TRUE(Pump([&] { return RedLight(m_ids[0]); }));
    m_dlg->EndAutoRedLightThread();
    // Its starts run on the UI thread: the wait keeps it going.
    const HANDLE h = m_dlg->m_hAutoRedLightThread;
    EXPECT_TRUE(Pump([&] { return WaitForSingleObject(h, 0) == WAIT_OBJECT_0; }));
    ASSERT_TRUE(Pump([&] { return !RedLight(m_ids[0]); }));
    m_dlg->SetAutoRedLight(0);
    EXPECT_EQ(m_dlg->m_hAutoRedLightThread, nullptr);
}

// The key input of a mark runs a nested message loop on the UI thread: a
// second start from it is refused and ending the auto red light from it
// does not wait on the mark in progress.
TEST_F(DlgMarkMcdTest, KeyInputQuestionMayReenterTheDialog)
{
    m_dlg->SetAutoRedLight(1);
    ASSERT_TRUE(Pump([&] { return RedLight(m_ids[0]); }));
    int asked = 0;
    BOOL nested = TRUE;
    auto has = [](const std::vector<tagDocShape>&) { return true; };
    auto run = [&](const std::vector<tagDocShape>&) {
        ++asked;
        nested = m_dlg->OnBnClickedButtonMark(true);
        m_dlg->SetAutoRedLight(0);
        return true;
    };
    CBaseMarkMgr::SetKeyInputFunctions(has, run);
    const BOOL ok = m_dlg->OnBnClickedButtonMark(true);
    CBaseMarkMgr::SetKeyInputFunctions(nullptr, nullptr);
    EXPECT_TRUE(ok);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(nested);
    EXPECT_EQ(m_dlg->m_hAutoRedLightThread, nullptr);
    ASSERT_TRUE(Finish(m_ids[0]));
    EXPECT_EQ(m_mgr->GetMarkCount(m_ids[0]), 1);
}

TEST_F(DlgMarkMcdTest, NotifyRunsTheOutlinePreviewAndDeviceLostStops)
{
    EXPECT_EQ(m_dlg->SendMessage(WM_MARKMCD_NOTIFY, reinterpret_cast<WPARAM>(m_dlg.get()), 0), 0);
    ASSERT_TRUE(Pump([&] { return RedLight(m_ids[0]); }));
    ASSERT_NE(m_dlg->m_pDeviceLostWnd, nullptr);
    m_dlg->m_pDeviceLostWnd->SendMessage(WM_MARKMCD_DEVICE_LOST, 0, 0);
    ASSERT_TRUE(Pump([&] { return State(m_ids[0]) == MARK_STATE_CANCELLED; }));
}

// The parameter button edits the current card's set: a bad port keeps the
// dialog open; OK stores the values.
TEST_F(DlgMarkMcdTest, ParamButtonEditsTheCurrentCardsSet)
{
    const CString id = m_dlg->GetCurDevID();
    tagZdcPar* set = m_mgr->GetZdcParByDev(id);
    ASSERT_NE(set, nullptr);
    std::vector<std::wstring> messages;
    kvt::SetMessageBoxHandler([&](const kvt::MessageBoxRequest& r) {
        messages.push_back(r.text);
        return IDOK;
    });
    auto prev = kvt::SetModalDialogHook([&](CDialog* d) {
        CString text;
        d->GetDlgItemText(IDC_ZDC_FIELD, text);
        EXPECT_DOUBLE_EQ(std::wcstod(text.GetString(), nullptr), set->dFieldSize);
        d->SetDlgItemText(IDC_ZDC_FOLLOW_OUT, L"16");
        static_cast<CButton*>(d->GetDlgItem(IDOK))->Click();
        EXPECT_FALSE(d->IsEnded());
        d->SetDlgItemText(IDC_ZDC_FOLLOW_OUT, L"5");
        d->SetDlgItemText(IDC_ZDC_FIELD, L"150");
        static_cast<CButton*>(d->GetDlgItem(IDC_ZDC_INFINITE_RED))->Click();
        static_cast<CButton*>(d->GetDlgItem(IDOK))->Click();
    });
    m_dlg->OnBnClickedBtnParam();
    kvt::SetModalDialogHook(prev);
    kvt::SetMessageBoxHandler(nullptr);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(m_mgr->GetZdcParByDev(id), set);
    EXPECT_EQ(set->nFollowOut, 5);
    EXPECT_EQ(set->dFieldSize, 150.0);
    EXPECT_EQ(set->nInfiniteRedLight, 1);
    EXPECT_TRUE(m_mgr->GetSimCard(id)->IsRedLightOut());
}

// A set file that cannot be written (a folder stands in its place): the
// values hold for this run, and the user is told they were not saved.
TEST_F(DlgMarkMcdTest, ParamButtonSaysWhenTheSetCannotBeSaved)
{
    const std::string file = Folder() + "/config/ZdcPar.cfg";
    std::filesystem::remove(file);
    ASSERT_TRUE(std::filesystem::create_directory(file));
    std::vector<std::wstring> messages;
    kvt::SetMessageBoxHandler([&](const kvt::MessageBoxRequest& r) {
        messages.push_back(r.text);
        return IDOK;
    });
    auto prev = kvt::SetModalDialogHook([&](CDialog* d) {
        d->SetDlgItemText(IDC_ZDC_FIELD, L"150");
        static_cast<CButton*>(d->GetDlgItem(IDOK))->Click();
    });
    m_dlg->OnBnClickedBtnParam();
    kvt::SetModalDialogHook(prev);
    kvt::SetMessageBoxHandler(nullptr);
    EXPECT_EQ(messages, std::vector<std::wstring>{CLang::Instance()->GetString(L"IDS_ZDCPAR_NOT_SAVED").GetString()});
    EXPECT_EQ(m_mgr->GetZdcParByDev(m_dlg->GetCurDevID())->dFieldSize, 150.0);
}

}  // namespace
