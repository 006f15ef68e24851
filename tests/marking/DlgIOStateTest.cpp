// The IO monitor window on simulated cards, as a user sees it: the card list,
// the lamps following the card's inputs and outputs, a click choosing the
// card, Escape doing nothing, the close box hiding it with polling joined.
#include <gtest/gtest.h>

#include "DlgIOState.h"
#include "ListCtrl.h"
#include "MarkMgr.h"
#include "MarkingEnv.h"
#include "UiThread.h"
#include "WinApp.h"

namespace {

bool Pump(const std::function<bool()>& done, DWORD ms = 5000)
{
    return kvt::WaitWhilePumping(done, ms) == WAIT_OBJECT_0;
}

class DlgIOStateTest : public MarkingEnv {};

TEST_F(DlgIOStateTest, LampsFollowTheChosenCard)
{
    kvt::EnsureApplication();
    auto mgr = Open(2);
    std::atomic<int> pulsed{-1};
    CDlgIOState dlg(*mgr, &pulsed);
    ASSERT_TRUE(dlg.Create(IDD_DLG_IOSTATE));
    int closed = 0;
    dlg.m_onClosed = [&] { ++closed; };
    dlg.ShowWindow(SW_SHOW);
    dlg.SetTimer(ID_TIMER_IOLIST, 200, nullptr);
    EXPECT_EQ(0xFF, dlg.GetShownInputs()) << "every input lamp lit before the first pass";
    ASSERT_TRUE(dlg.StartMonitor());
    auto* list = dynamic_cast<CListCtrl*>(dlg.GetDlgItem(IDC_LIST_IODEV));
    ASSERT_NE(nullptr, list);
    ASSERT_EQ(2, list->GetItemCount());
    EXPECT_EQ(m_ids[0], dlg.GetCurrentDevice());
    EXPECT_EQ(m_ids[1], list->GetItemText(1, 1));

    mgr->GetSimCard(m_ids[0])->SetInPorts(0x0005);
    mgr->GetSimCard(m_ids[0])->SetLaserState(0x0002);
    EXPECT_TRUE(Pump([&] { return dlg.GetShownInputs() == 0xFF05 && dlg.GetShownLaser() == 0x0002; }));
    // A pulse of the marking dialog's output 2 lights its lamp for one pass.
    // Passes are followed as shown: on a busy machine two of them can be
    // shown between two looks at the dialog.
    bool lit = false, litThenOut = false;
    dlg.m_onOutputsShown = [&](WORD out) {
        litThenOut = litThenOut || (lit && !(out & 0x4));
        lit = lit || (out & 0x4);
    };
    pulsed = 2;
    EXPECT_TRUE(Pump([&] { return litThenOut; })) << "lit " << lit;
    dlg.m_onOutputsShown = nullptr;
    EXPECT_EQ(-1, pulsed.load());

    // A click on the second card's row makes it current: its lamps show.
    mgr->GetSimCard(m_ids[1])->SetInPorts(0x0080);
    list->PostNotify(LCN_CLICK, 1, CPoint(5, 5));
    EXPECT_TRUE(Pump([&] { return dlg.GetCurrentDevice() == m_ids[1] && dlg.GetShownInputs() == 0xFF80; }));
    // A click on no row goes back to the first card.
    list->PostNotify(LCN_CLICK, -1, CPoint(5, 500));
    EXPECT_TRUE(Pump([&] { return dlg.GetCurrentDevice() == m_ids[0]; }));

    // Escape does not close it; the close box hides it and stops polling.
    MSG esc{};
    esc.hwnd = dlg.m_hWnd;
    esc.message = WM_KEYDOWN;
    esc.wParam = VK_ESCAPE;
    EXPECT_TRUE(dlg.PreTranslateMessage(&esc));
    EXPECT_TRUE(dlg.IsWindowVisible());
    dlg.SendMessage(WM_CLOSE);
    EXPECT_FALSE(dlg.IsWindowVisible());
    EXPECT_FALSE(dlg.IsPolling());
    EXPECT_EQ(1, closed);

    // Posted port words show at once.
    dlg.PostMessage(WM_IOSTATE_SETPORTS, 0x0301);
    EXPECT_TRUE(Pump([&] { return dlg.GetShownInputs() == 0x01 && dlg.GetShownOutputs() == 0x03; }));
    dlg.DestroyWindow();
}

}  // namespace
