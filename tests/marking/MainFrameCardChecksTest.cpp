// The main frame's card checks and the steps every special mark shares,
// against a real main window, a drawing and one simulated card: a
// stand-alone card is asked to switch online, old firmware stops a mark
// before its dialog, and the steps record the repeat code and handle the
// counts; the items follow right 7, the first card's model and the document.
#include <gtest/gtest.h>

#include "BaseView.h"
#include "CommandIds.h"
#include "DlgMarkMcd.h"
#include "IniFile.h"
#include "MarkCommandFrame.h"
#include "MarkCommandRules.h"

namespace {

using MainFrameCardChecksTest = MarkCommandFrame;

// Only a card whose model has a work mode and that works stand-alone is
// asked; Yes switches it (or says it failed), No stops the command. A card
// the manager does not know passes.
TEST_F(MainFrameCardChecksTest, AStandAloneCardIsAskedToSwitchOnline)
{
    ASSERT_NO_FATAL_FAILURE(ShowDrawing());
    const std::wstring ask = L"IDC_MSG_SWITCH_ONLINE", fail = L"IDC_SWITCH_MODE_FAIL";
    const struct {
        int model;
        bool standAlone, maySwitch;
        int answer;
        bool online;
        std::vector<std::wstring> boxes;
    } cases[] = {
        {6, false, true, 0, true, {}},        {7, true, true, 0, true, {}},
        {0, true, true, 0, true, {}},         {6, true, true, IDYES, true, {ask}},
        {13, true, true, IDNO, false, {ask}}, {9, true, false, IDYES, false, {ask, fail}},
    };
    for (const auto& c : cases) {
        m_card->SetModel(c.model, 100);
        m_card->SetStandAlone(c.standAlone, c.maySwitch);
        m_boxes.clear();
        m_answers = {c.answer};
        EXPECT_EQ(c.online, m_frame->CheckDeviceOnline(m_id)) << c.model;
        EXPECT_EQ(c.boxes, m_boxes) << c.model;
        EXPECT_EQ(c.standAlone && !(c.answer == IDYES && c.maySwitch), m_card->IsStandAlone()) << c.model;
    }
    EXPECT_TRUE(m_frame->CheckDeviceOnline(L"SIMCARD99"));
    EXPECT_FALSE(m_frame->NeedFirmwareUpdate(L"SIMCARD99"));

    // The remote server's settings wait for the answer: No opens nothing.
    m_card->SetModel(6, 100);
    m_card->SetStandAlone(true);
    int dialogs = 0;
    kvt::SetModalDialogHook([&](CDialog*) { ++dialogs; });
    m_answers = {IDNO};
    m_frame->SendMessage(WM_COMMAND, ID_TCP_MARK_SERVER, 0);
    EXPECT_EQ(0, dialogs);
    m_answers = {IDYES};
    m_frame->SendMessage(WM_COMMAND, ID_TCP_MARK_SERVER, 0);
    EXPECT_EQ(1, dialogs);
}

// The steps: old firmware stops before the dialog with its message (unless
// the command has no firmware gate), no document stops silently; otherwise
// the dialog runs on the drawing and its view with the repeat code set, the
// counts saved and cleared and the automatic red light off.
TEST_F(MainFrameCardChecksTest, TheStepsRunTheDialogOnlyAfterTheChecks)
{
    ASSERT_NO_FATAL_FAILURE(ShowDrawing());
    // One finished job gives the card a count to save.
    ASSERT_TRUE(m_mgr->MoveAxis(m_id, 0, 2.0));
    ASSERT_TRUE(Pump([&] { return m_mgr->GetMarkCount(m_id) == 1; }));
    CDlgMarkMcd* mcd = m_frame->GetMarkMcdDlg();
    ASSERT_NE(nullptr, mcd);

    int runs = 0;
    CBaseDoc* seenDoc = nullptr;
    CBaseView* seenView = nullptr;
    int countInside = -1;
    const auto dialog = [&](CBaseDoc* doc, CBaseView* view) {
        ++runs;
        seenDoc = doc;
        seenView = view;
        countInside = m_mgr->GetMarkCount(m_id);
    };
    m_card->SetModel(3, 30);
    EXPECT_FALSE(m_frame->RunSpecialMarkSteps(26, true, dialog));
    EXPECT_EQ(std::vector<std::wstring>{L"IDS_FPGA_UPDATEFPGA"}, m_boxes);
    EXPECT_EQ(0, runs);
    EXPECT_EQ(1, m_mgr->GetMarkCount(m_id)) << "nothing touched before the dialog";

    mcd->m_bAutoRedLight = 1;
    EXPECT_TRUE(m_frame->RunSpecialMarkSteps(31, false, dialog));
    EXPECT_EQ(1, runs);
    EXPECT_EQ(m_doc, seenDoc);
    ASSERT_NE(nullptr, seenView);
    EXPECT_EQ(m_frame->GetActiveView(), seenView);
    EXPECT_EQ(31, seenView->m_nLastCmdKind);
    EXPECT_EQ(0, countInside);
    EXPECT_EQ(0, mcd->m_bAutoRedLight);
    EXPECT_EQ(1, CBaseMarkMgr::InstanceOfIni(L"config/KvtCAD.cfg").GetInt(L"CDlgMarkMcd", L"MarkCount_" + m_id, -1));

    m_card->SetModel(3, 31);
    m_doc->OnCloseDocument();
    m_boxes.clear();
    EXPECT_FALSE(m_frame->RunSpecialMarkSteps(26, true, dialog));
    EXPECT_EQ(1, runs);
    EXPECT_TRUE(m_boxes.empty());
}

// The items the frame answers follow right 7, the first card's model and
// the active document as their rule says.
TEST_F(MainFrameCardChecksTest, ItemsFollowRightModelAndDocument)
{
    const UINT wired[] = {ID_TCP_MARK_SERVER, ID_MARK_MATERIAL, ID_DEVICE_MANAGER, ID_FIRMWARE_UPGRADE, ID_CALIB_GRID};
    for (const wchar_t* rights : {L"111111111", L"111111101"}) {
        SetDraftRights(rights);
        ASSERT_NO_FATAL_FAILURE(ShowDrawing());
        for (int model : {0, MARK_MODEL_64K_R}) {
            m_card->SetModel(model, 100);
            for (bool doc : {true, false}) {
                if (!doc) {
                    for (CDocument* d : m_frame->GetAllDocs())
                        d->OnCloseDocument();
                } else if (!m_frame->GetActiveDoc()) {
                    ASSERT_NE(nullptr, m_drawings->OpenDocumentFile(nullptr));
                }
                kvt::PumpMessages();
                const tagSpecialMarkState state{rights[7] == L'1', model == MARK_MODEL_64K_R, doc};
                for (UINT id : wired)
                    EXPECT_EQ(IsSpecialMarkEnabled(id, state), Enabled(id))
                        << id << " right " << state.bRight << " 64K_R " << state.bFirst64KR << " doc " << doc;
            }
        }
        EndFrameTest(m_app, m_frame);
    }
}

}  // namespace
